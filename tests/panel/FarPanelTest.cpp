// SPDX-License-Identifier: GPL-3.0-or-later
// A panel, button or panel picture that reaches far beyond the scene: the preview window is
// drawn no larger than the composed pictures of the play (4,096 pixels each way), and a note
// over the scene says what is left out. Within reach the window grows as it always did.
#include "PanelFixtures.h"

#include "render/BuiltInScene.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>

using fixtures::ReadyDesigner;

namespace {

// Builds the expected note from the uncut right and bottom edges, so a row compares the whole text
// and not just whether a note is present. The wording has to match the panel note character for
// character.
QString cut(qint64 right, qint64 bottom)
{
    return QStringLiteral("The panel lies outside what can be drawn: it reaches to %1, %2, and only 4096 x 4096 "
                          "pixels are drawn.")
        .arg(right)
        .arg(bottom);
}

} // namespace

class FarPanelTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this table with the test of the same name without the suffix and runs that
    // test once per row. Each row must stream its values in the order and with the types of the
    // columns, because QFETCH looks them up by name and type.
    void previewStaysWithinWhatCanBeDrawn_data()
    {
        QTest::addColumn<bool>("decision");
        QTest::addColumn<QSize>("panel");  // the panel picture's size
        QTest::addColumn<bool>("onBottom");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("nextLeft");
        QTest::addColumn<int>("choiceDistance");  // "Left dist:"
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("note");
        const QSize p(800, 200);
        // The right edge is 3000 + 800 = 3800. The bottom edge is only 30 + 200 = 230, so the
        // height stays at the scene's 600.
        QTest::newRow("within reach") << false << p << false << 3000 << 30 << 0 << 0 << QSize(3800, 600) << QString();
        // Both edges land exactly on the limit, 3296 + 800 and 3896 + 200 both giving 4096, so
        // nothing is cut and no note is due.
        QTest::newRow("up to the edge") << false << p << false << 3296 << 3896 << 0 << 0 << QSize(4096, 4096)
                                        << QString();
        QTest::newRow("8000, 8000") << false << p << false << 8000 << 8000 << 0 << 0 << QSize(4096, 4096)
                                    << cut(8800, 8200);
        QTest::newRow("20000 across") << false << p << false << 20000 << 5 << 0 << 0 << QSize(4096, 600)
                                      << cut(20800, 600);
        // The axes are limited separately: the width still grows to 5 + 800 = 805 while the height
        // stops at 4096, yet the note names both edges.
        QTest::newRow("20000 down") << false << p << false << 5 << 20000 << 0 << 0 << QSize(805, 4096)
                                    << cut(805, 20200);
        QTest::newRow("a million") << false << p << false << 1000000 << 1000000 << 0 << 0 << QSize(4096, 4096)
                                   << cut(1000800, 1000200);
        QTest::newRow("two thousand million") << false << p << false << 2000000000 << 2000000000 << 0 << 0
                                              << QSize(4096, 4096) << cut(2000000800, 2000000200);
        // Expects the same edges as the row before, so the position must be held at 2000000000
        // before 800 and 200 are added; adding them to INT_MAX would overflow an int.
        QTest::newRow("the largest number") << false << p << false << INT_MAX << INT_MAX << 0 << 0
                                            << QSize(4096, 4096) << cut(2000000800, 2000000200);
        // A panel beyond the left and top edges doesn't enlarge the window and gets no note.
        QTest::newRow("far left and up") << false << p << false << INT_MIN << INT_MIN << 0 << 0 << QSize(800, 600)
                                         << QString();
        // The panel itself ends at 810; the reach comes from the button, 10 + 50000 + 20 = 50030.
        QTest::newRow("the next button alone") << false << p << false << 10 << 20 << 50000 << 0 << QSize(4096, 600)
                                               << cut(50030, 600);
        // The distance counts twice in the reach: 2 x 1000000000 + 32.
        QTest::newRow("choices far apart") << true << p << false << 0 << 300 << 0 << 1000000000 << QSize(4096, 600)
                                           << cut(2000000032, 600);
        QTest::newRow("a panel picture wider than drawn") << false << QSize(5000, 50) << true << 0 << 0 << 0 << 0
                                                          << QSize(4096, 600) << cut(5000, 600);
    }
    void previewStaysWithinWhatCanBeDrawn()
    {
        QFETCH(bool, decision);
        QFETCH(QSize, panel);
        QFETCH(bool, onBottom);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(int, nextLeft);
        QFETCH(int, choiceDistance);
        QFETCH(QSize, window);
        QFETCH(QString, note);
        ReadyDesigner d;
        vistrel::TForm1& f = *d.form;
        // The picture is written at the row's size, since its width and height decide how far the
        // panel reaches.
        f.Edit5->setText(fixtures::writeBmp(d.path(QStringLiteral("far.bmp")),
                                            fixtures::solid(panel.width(), panel.height(), fixtures::kPanel)));
        (onBottom ? f.RadioButton1 : f.RadioButton2)->setChecked(true);
        f.SpinEdit2->setValue(left);
        f.SpinEdit1->setValue(top);
        f.SpinEdit4->setValue(nextLeft);
        f.SpinEdit9->setValue(20);
        f.SpinEdit10->setValue(30);
        f.SpinEdit11->setValue(choiceDistance);
        (decision ? f.Button21 : f.Button20)->click();
        // Checked first, so that a refused preview fails with the texts of the prompts rather than
        // with a bare visibility or size mismatch.
        QVERIFY2(d.prompts.records.isEmpty(), qPrintable(d.prompts.allTexts().join(QLatin1Char('\n'))));
        QVERIFY(f.Form2->isVisible());
        QCOMPARE(f.Form2->size(), window);

        QLabel* shownNote = f.Form2->PanelNote;
        QCOMPARE(shownNote->text(), note);
        // Visibility is asked relative to the form, so the answer reflects the label's own shown
        // or hidden state.
        QCOMPARE(shownNote->isVisibleTo(f.Form2), !note.isEmpty());
        const QImage picture = d.shown();
        QCOMPARE(picture.size(), window);
        if (!note.isEmpty()) {
            // The label must fit even the narrowest cut window here, 805 pixels wide, or part of
            // its text would be lost.
            QVERIFY(f.Form2->rect().contains(shownNote->geometry()));
            QCOMPARE(shownNote->pos(), QPoint(0, 0));
        } else {
            // Nothing over the scene: its top-left pixel is the scene's.
            QCOMPARE(picture.pixel(0, 0), render::builtInScene().pixel(0, 0));
        }
    }

    // Reuses one designer for both previews, so a note or window size left over from the far one
    // would show up in the second.
    void anOrdinaryPreviewAfterAFarOneHasNoNote()
    {
        ReadyDesigner d;
        vistrel::TForm1& f = *d.form;
        f.RadioButton2->setChecked(true);
        f.SpinEdit2->setValue(8000);
        f.SpinEdit1->setValue(8000);
        f.Button20->click();
        QVERIFY(f.Form2->PanelNote->isVisibleTo(f.Form2));
        f.SpinEdit2->setValue(0);
        f.SpinEdit1->setValue(0);
        f.Button20->click();
        QVERIFY(!f.Form2->PanelNote->isVisibleTo(f.Form2));
        QCOMPARE(f.Form2->size(), QSize(800, 600));
        // With the panel back at 0, 0 this pixel belongs to the panel, which shows that the
        // picture was redrawn and not merely resized.
        QCOMPARE(d.shown().pixel(10, 10), fixtures::kPanel);
    }
};

QTEST_MAIN(FarPanelTest)
#include "FarPanelTest.moc"
