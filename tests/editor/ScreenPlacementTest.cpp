// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a small screen: an offscreen screen of 1024 x 768 pixels whose windows
// have frames, as a desktop gives them.
#include "EditorFixture.h"

#include "editor/PlayWindow.h"
#include "editor/ProblemsDock.h"
#include "editor/ProgramSettings.h"

#include <QScreen>

using namespace editortest;

class ScreenPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowStaysOnTheScreen();
    void problemsPanelLeavesTheTreeUsable();
    void problemsPanelKeepsThePlaceTheAuthorGaveIt();
    void playWindowOpensWithinTheScreen();
};

void ScreenPlacementTest::mainWindowStaysOnTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(area.size(), QSize(1024, 768));
    Windows w;
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    QCOMPARE(f.size(), QSize(920, 660));
    // The whole client area, with its right column and bottom row, lies on the screen.
    const QRect client(f.mapToGlobal(QPoint(0, 0)), f.size());
    QVERIFY2(area.contains(client), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                   .arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height())));
    const QRect exitButton(f.SpeedButton5->mapToGlobal(QPoint(0, 0)), f.SpeedButton5->size());
    QVERIFY(area.contains(exitButton));
    // The frame too, as near the stored place (241, 185) as the screen allows.
    QTRY_VERIFY(area.contains(f.frameGeometry()));
    QVERIFY(f.frameGeometry() != f.geometry());
    QCOMPARE(f.frameGeometry().right(), area.right());
    QCOMPARE(f.frameGeometry().bottom(), area.bottom());
}

void ScreenPlacementTest::problemsPanelLeavesTheTreeUsable()
{
    convoria::settings::setMainWindowPanels({});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Windows w;
    w.spoken(3);
    w.showAndWait();
    convoria::TForm1& f = *w.form;
    f.CheckConversation1->trigger();
    convoria::ProblemsDock* dock = f.problemsDock();
    QVERIFY(dock && dock->isVisible());
    QTRY_VERIFY(area.contains(f.frameGeometry()));
    QVERIFY2(f.TreeView1->width() >= 300, qPrintable(QString::number(f.TreeView1->width())));
    QVERIFY2(dock->width() >= dock->minimumSizeHint().width(), qPrintable(QString::number(dock->width())));
    // Every corner of the right column stays on the screen beside them.
    const QRect exitButton(f.SpeedButton5->mapToGlobal(QPoint(0, 0)), f.SpeedButton5->size());
    QVERIFY(area.contains(exitButton));
}

void ScreenPlacementTest::problemsPanelKeepsThePlaceTheAuthorGaveIt()
{
    convoria::settings::setMainWindowPanels({});
    {
        Windows w;
        w.spoken(1);
        w.showAndWait();
        w.form->CheckConversation1->trigger();
        // The author moves the panel below the window's contents.
        w.form->addDockWidget(Qt::BottomDockWidgetArea, w.form->problemsDock());
        QCOMPARE(w.form->dockWidgetArea(w.form->problemsDock()), Qt::BottomDockWidgetArea);
        w.form->document().setChanged(false);
        QVERIFY(w.form->close());
    }
    Windows w;
    w.spoken(1);
    w.showAndWait();
    w.form->CheckConversation1->trigger();
    QCOMPARE(w.form->dockWidgetArea(w.form->problemsDock()), Qt::BottomDockWidgetArea);
    QVERIFY(w.form->TreeView1->width() >= 300);
    convoria::settings::setMainWindowPanels({});
}

void ScreenPlacementTest::playWindowOpensWithinTheScreen()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Windows w;
    w.spoken(2);
    w.showAndWait();
    w.form->PlayConversation1->trigger();
    convoria::PlayWindow* play = w.form->playWindow();
    QVERIFY(play && QTest::qWaitForWindowExposed(play));
    QTRY_VERIFY2(area.contains(play->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(play->frameGeometry().x())
                                .arg(play->frameGeometry().y())
                                .arg(play->frameGeometry().width())
                                .arg(play->frameGeometry().height())));
    // What is under the panel and beside it is within the window, not cut off.
    for (QWidget* part : {static_cast<QWidget*>(play->Variables), static_cast<QWidget*>(play->Events),
                          static_cast<QWidget*>(play->ReadingRules), static_cast<QWidget*>(play->NextButton)}) {
        const QRect shown(part->mapTo(play, QPoint(0, 0)), part->size());
        QVERIFY2(play->rect().contains(shown), qPrintable(part->objectName()));
        QVERIFY2(part->height() > 0 && part->isVisible(), qPrintable(part->objectName()));
    }
}

int main(int argc, char* argv[])
{
    // A screen of 1024 x 768 for this test program. The platform's arguments are separated by
    // colons, so the configuration is named relative to the current folder (a Windows path has
    // a colon of its own).
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString config = QStringLiteral("screen.json");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true,
                  "screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.toUtf8());
    QApplication app(argc, argv);
    ScreenPlacementTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ScreenPlacementTest.moc"
