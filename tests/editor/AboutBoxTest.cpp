// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: logo, product and version, credit request, "Okay", and the link to the
// kit's documentation that turns red under the mouse pointer.
#include "editor/PAbout.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"

#include <QEnterEvent>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

using namespace convoria;
using ui::PromptRecord;

// Exercises the real About box through its public widgets, with a fresh box for each check that
// could depend on earlier state. The checks move from what a new box shows, to how it closes, to
// the link, whose highlight is driven by hand-made enter and leave events and whose opening is
// caught by scripted prompts. The application version and the program folder belong to the whole
// process, so the slots that set them clear them again.
class AboutBoxTest : public QObject {
    Q_OBJECT
private slots:
    void contents()
    {
        TAboutBox box;
        QVERIFY(!box.windowTitle().isEmpty());
        QVERIFY(!box.ProgramIcon->pixmap().isNull());
        const QImage logo = box.ProgramIcon->pixmap().toImage();
        QCOMPARE(logo.size(), QSize(64, 64));
        // One pixel must be fully transparent and the other fully opaque, so a picture filled
        // evenly with one colour fails.
        QVERIFY(logo.pixelColor(2, 2).alpha() == 0 && logo.pixelColor(20, 40).alpha() == 255);  // drawn, not blank
        QCOMPARE(box.ProductName->text(), QStringLiteral("Convoria"));
        QCOMPARE(box.Version->text(), QStringLiteral("Version 1.0.0"));
        QVERIFY(box.Comments->text().contains(QStringLiteral("ReadMe")));
        QVERIFY(box.Licence->text().contains(QStringLiteral("GNU General Public License, version 3 or later")));
        QCOMPARE(box.OKButton->text(), QStringLiteral("Okay"));
        QCOMPARE(box.OKButton->objectName(), QStringLiteral("OKButton"));

        QCoreApplication::setApplicationVersion(QStringLiteral("2.3"));
        // A new box is built after the version changes, so the check does not rely on an open box
        // refreshing its label.
        TAboutBox later;
        QCOMPARE(later.Version->text(), QStringLiteral("Version 2.3"));
        QCoreApplication::setApplicationVersion(QString());
    }

    void okayCloses()
    {
        TAboutBox box;
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), int(QDialog::Accepted));
    }

    void linkTurnsRedUnderThePointer()
    {
        TAboutBox box;
        box.show();
        const QColor normal = box.Link->palette().color(QPalette::WindowText);
        // Guards the later comparison: if the normal colour were red, the change would prove
        // nothing.
        QVERIFY(normal != QColor(Qt::red));
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(box.Link, &enter);
        QVERIFY(box.Link->isHighlighted());
        QCOMPARE(box.Link->palette().color(QPalette::WindowText), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(box.Link, &leave);
        QVERIFY(!box.Link->isHighlighted());
        QCOMPARE(box.Link->palette().color(QPalette::WindowText), normal);
    }

    // The link opens README.md of the program folder through the desktop, by mouse or key.
    void linkOpensDocumentation()
    {
        ui::ScriptedPrompts prompts;
        TAboutBox box;
        box.show();
        QTest::mouseClick(box.Link, Qt::LeftButton);
        box.Link->setFocus();
        QTest::keyClick(box.Link, Qt::Key_Return);
        const QString readme = ui::programPath(QStringLiteral("README.md"));
        // The click and the Return key must each ask once; a dead key would leave one entry.
        QCOMPARE(prompts.texts(PromptRecord::OpenWithSystem), (QStringList{readme, readme}));
        QVERIFY(prompts.texts(PromptRecord::Error).isEmpty());
        QCOMPARE(box.Link->accessibleName(), box.Link->text());

        prompts.systemOpenResult = false;  // no program for the document: say so
        QTest::mouseClick(box.Link, Qt::LeftButton);
        // The error list was empty before this click, so the single entry belongs to it.
        QCOMPARE(prompts.texts(PromptRecord::Error).size(), 1);
        QVERIFY(prompts.texts(PromptRecord::Error)[0].contains(QStringLiteral("README.md")));
    }

    void documentationShipsInTheProgramFolder()
    {
        ui::setProgramFolder(QStringLiteral(KIT_PROGRAM_DIR));
        const QString readme = TAboutBox::documentationPath();
        // The folder is reset before any check can leave the slot.
        ui::setProgramFolder(QString());
        if (!QFileInfo::exists(QStringLiteral(KIT_PROGRAM_DIR "/Fonts")))
            QSKIP("the program folder is not laid out");
        QVERIFY2(QFileInfo::exists(readme), qPrintable(readme));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
