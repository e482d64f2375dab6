// The main window on a small screen: an offscreen screen of 1024 x 768 pixels whose windows
// have frames, as a desktop gives them.
#include "EditorFixture.h"

#include <QScreen>

using namespace editortest;

class ScreenPlacementTest : public QObject {
    Q_OBJECT
private slots:
    void mainWindowStaysOnTheScreen();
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
