// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's buttons under real mouse events: over, down, and back to up over the panel
// or the scene, each reading the picture file afresh.
#include "PanelFixtures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace fixtures;
using vistrel::PictureBox;

namespace {

// The test pictures have a black border around one colour, so the middle pixel tells which state
// picture is shown. It is taken from the box's picture, not from the screen.
QRgb centre(const PictureBox* box) { return box->picture().pixel(box->width() / 2, box->height() / 2); }

// A designer with a dialog or decision preview open and exposed.
struct Open : ReadyDesigner {
    explicit Open(bool decision, int choiceDistanceX = 0)
    {
        form->RadioButton2->setChecked(true);
        form->SpinEdit2->setValue(0);
        // The buttons are kept clear of the points on the panel where the tests put the pointer,
        // such as 300, 100 and 400, 150; a move there must reach the panel and not a button.
        form->SpinEdit1->setValue(300);
        form->SpinEdit4->setValue(700);  // next button
        form->SpinEdit3->setValue(150);
        form->SpinEdit9->setValue(20);   // choices
        form->SpinEdit10->setValue(10);
        form->SpinEdit11->setValue(choiceDistanceX);
        // The choices are stacked or set side by side, never both: 0 puts them 40 apart downwards,
        // which leaves a gap of 8 between pictures 32 high, while 32 puts them in one row, edge to
        // edge.
        form->SpinEdit12->setValue(choiceDistanceX ? 0 : 40);
        (decision ? form->Button21 : form->Button20)->click();
        // QVERIFY would only leave the constructor, and the test would go on with a preview that
        // is not there; qFatal ends the run.
        if (!QTest::qWaitForWindowExposed(form->Form2))
            qFatal("preview not exposed");
    }
};

} // namespace

class MouseTest : public QObject {
    Q_OBJECT
private slots:
    void nextButtonStates()
    {
        Open d(false);
        PictureBox* next = d.form->NextImage;
        QCOMPARE(centre(next), kNextUp);
        QTest::mouseMove(next, QPoint(10, 5));
        QCOMPARE(centre(next), kNextOver);
        // The right button presses the picture just as the left one does further down.
        QTest::mousePress(next, Qt::RightButton, {}, QPoint(10, 5));
        QCOMPARE(centre(next), kNextDown);
        QTest::mouseRelease(next, Qt::RightButton, {}, QPoint(10, 5));
        QCOMPARE(centre(next), kNextDown);  // nothing handles a release
        QTest::mousePress(next, Qt::LeftButton, {}, QPoint(11, 5));
        QCOMPARE(centre(next), kNextDown);
        // The left button is still held: a move alone takes the picture from down to over, without
        // waiting for the release.
        QTest::mouseMove(next, QPoint(12, 5));
        QCOMPARE(centre(next), kNextOver);
        QTest::mouseRelease(next, Qt::LeftButton, {}, QPoint(12, 5));

        // Over the panel: back to up.
        QTest::mouseMove(d.form->BgImage, QPoint(300, 100));
        QCOMPARE(centre(next), kNextUp);
        // Over the scene as well.
        QTest::mouseMove(next, QPoint(10, 5));
        QCOMPARE(centre(next), kNextOver);
        QTest::mouseMove(d.form->Form2->Image1, QPoint(100, 100));
        QCOMPARE(centre(next), kNextUp);
    }

    void onlyTheChoiceUnderThePointer()
    {
        Open d(true);
        QTest::mouseMove(d.form->ChoiceImage2, QPoint(16, 16));
        QCOMPARE(centre(d.form->ChoiceImage1), kChoiceUp);
        QCOMPARE(centre(d.form->ChoiceImage2), kChoiceOver);
        QCOMPARE(centre(d.form->ChoiceImage3), kChoiceUp);
        // Pressed without moving there first, so down does not need over before it. The second
        // choice stays at over, because a press on its neighbour resets nothing.
        QTest::mousePress(d.form->ChoiceImage3, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(centre(d.form->ChoiceImage3), kChoiceDown);
        QCOMPARE(centre(d.form->ChoiceImage2), kChoiceOver);
        QTest::mouseRelease(d.form->ChoiceImage3, Qt::LeftButton, {}, QPoint(16, 16));
        // One move over the panel puts all three back at once, whatever state each was in.
        QTest::mouseMove(d.form->BgImage, QPoint(400, 150));
        for (PictureBox* c : {d.form->ChoiceImage1.data(), d.form->ChoiceImage2.data(), d.form->ChoiceImage3.data()})
            QCOMPARE(centre(c), kChoiceUp);
    }

    void touchingButtonKeepsTheFirstOver()
    {
        Open d(true, 32);  // choices side by side, touching
        // Makes sure that no strip of panel lies between the two; otherwise the test would not
        // show what it is for.
        QCOMPARE(d.form->ChoiceImage2->x(), d.form->ChoiceImage1->x() + 32);
        // The pointer goes from column 30 of 0 to 31 straight to column 1 of the next picture. The
        // panel gets no move in between, and that move is what would put the first one back to up.
        QTest::mouseMove(d.form->ChoiceImage1, QPoint(30, 16));
        QTest::mouseMove(d.form->ChoiceImage2, QPoint(1, 16));
        QCOMPARE(centre(d.form->ChoiceImage1), kChoiceOver);
        QCOMPARE(centre(d.form->ChoiceImage2), kChoiceOver);
    }

    void missingOverPictureLeavesUp()
    {
        Open d(false);
        // The name of a file that does not exist keeps the picture as it is and raises no prompt,
        // unlike a file that exists but cannot be read, as in the last test.
        d.form->Edit7->setText(d.path(QStringLiteral("gone.bmp")));
        QTest::mouseMove(d.form->NextImage, QPoint(10, 5));
        QCOMPARE(centre(d.form->NextImage), kNextUp);
        QVERIFY(d.prompts.records.isEmpty());
    }

    void fieldChangeTakesEffectAtNextEvent()
    {
        Open d(true);
        const QRgb fresh = qRgb(10, 20, 30);
        // The preview stays open and is not started again: the field is looked up when the press
        // arrives.
        d.form->Edit11->setText(writeBmp(d.path(QStringLiteral("newdown.bmp")), framed(32, 32, fresh)));
        QTest::mousePress(d.form->ChoiceImage1, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(centre(d.form->ChoiceImage1), fresh);
        QTest::mouseRelease(d.form->ChoiceImage1, Qt::LeftButton, {}, QPoint(16, 16));

        // The file itself is read again at every event.
        writeBmp(d.path(QStringLiteral("choiceover.bmp")), framed(32, 32, qRgb(99, 99, 99)));
        QTest::mouseMove(d.form->ChoiceImage1, QPoint(17, 16));
        QCOMPARE(centre(d.form->ChoiceImage1), qRgb(99, 99, 99));
    }

    void resetWithoutDecisionPreviewLeavesChoicesAlone()
    {
        Open d(false);
        // The dialog preview makes no choice pictures, so these pointers are null when the move
        // over the scene resets the buttons. The reset has to skip them and must not create them
        // either.
        QVERIFY(!d.form->ChoiceImage1);
        QTest::mouseMove(d.form->NextImage, QPoint(10, 5));
        QTest::mouseMove(d.form->Form2->Image1, QPoint(50, 50));
        QCOMPARE(centre(d.form->NextImage), kNextUp);
        QVERIFY(!d.form->ChoiceImage1);
    }

    void unreadableStatePictureReportedOnce()
    {
        Open d(false);
        const QString broken = d.path(QStringLiteral("broken.bmp"));
        writeFile(broken, "BM broken");
        d.form->Edit7->setText(broken);
        // Six moves, x from 2 to 7, each ask for the same broken file, but only the first may
        // report it; otherwise every movement of the mouse would bring up another message.
        for (int x = 2; x < 8; ++x)
            QTest::mouseMove(d.form->NextImage, QPoint(x, 5));
        const QStringList errors = d.prompts.texts(ui::PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().contains(QStringLiteral("broken.bmp")));
        QCOMPARE(centre(d.form->NextImage), kNextUp);
    }
};

QTEST_MAIN(MouseTest)
#include "MouseTest.moc"
