// SPDX-License-Identifier: GPL-3.0-or-later
// The designer against names that are no files and failures of every kind: start-up and the
// previews never wait on a FIFO or read a device without end, and no failure ends the program.
#define QT_STATICPLUGIN  // the counting image format below is linked in, not loaded
#include "PanelFixtures.h"
#include "tests/core/FifoWatch.h"

#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QPushButton>
#include <QtPlugin>

#include <atomic>
#include <stdexcept>

using namespace fixtures;

namespace {

// Pictures of the made-up format "counted" (extension ".counted"): a 32 by 32 yellow square,
// whatever the file holds. Every decoding is counted.
std::atomic<int> decodings{0};

class CountingHandler final : public QImageIOHandler {
public:
    // Accepts whatever device is set, without looking at the bytes, so the choice of this handler
    // rests on the format name alone and a test file may hold anything.
    bool canRead() const override { return device() != nullptr; }
    bool read(QImage* image) override
    {
        // The count lives outside the handler because CountingPlugin::create makes a new handler
        // at each call; a member would start from zero every time.
        ++decodings;
        device()->readAll();
        *image = framed(32, 32, kChoiceUp);
        return true;
    }
};

// Answers the open dialog with a failure that is no core::Failure.
class ThrowingPrompts : public ui::ScriptedPrompts {
public:
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        // The text matters: the last test expects it back in the error prompt, with a full stop
        // added.
        throw std::runtime_error("the dialog broke down");
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        throw std::runtime_error("the dialog broke down");
    }
};

} // namespace

class CountingPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "counted.json")
public:
    Capabilities capabilities(QIODevice*, const QByteArray& format) const override
    {
        // Any other format, the empty one included, gets no capabilities here, which leaves those
        // pictures to Qt's other handlers.
        return format == "counted" ? CanRead : Capabilities();
    }
    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new CountingHandler;
        // Without a device canRead() would answer false and the picture would count as unreadable.
        // The caller takes ownership of the handler.
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

class FaultsTest : public QObject {
    Q_OBJECT
private slots:
    void startUpRefusesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("named");
        // The empty name marks this row: the FIFO lies in the designer's temporary folder, which
        // does not exist yet while the rows are made.
        QTest::newRow("FIFO") << QString();  // made in the test
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
        QTest::newRow("/dev/urandom") << QStringLiteral("/dev/urandom");
    }
    void startUpRefusesWhatIsNoFile()
    {
        QFETCH(QString, named);
        Designer d;
        fifowatch::FifoWatch fifo(d.path(QStringLiteral("pipe.ini")).toStdString());
#ifdef Q_OS_WIN
        QSKIP(fifowatch::noFifoReason);
#endif
        QVERIFY(fifo.made());
        if (named.isEmpty())
            named = QString::fromStdString(fifo.path());
        // With no argument given to startUp below, the file named in recent.dat is the one it
        // tries to open.
        writeFile(d.path(QStringLiteral("recent.dat")), named.toUtf8() + "\r\n");
        d.form->startUp({});
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Error),
                 QStringList{QStringLiteral("Cannot open file \"%1\". Not a regular file.").arg(named)});
        // The message alone would not show this: opening the FIFO first and refusing it afterwards
        // would fail here.
        QVERIFY(!fifo.openedForReading());
        QCOMPARE(d.form->Edit5->text(), QStringLiteral("C:\\"));  // the fields as they were
    }

    void aRecentListThatIsNoFileIsIgnored()
    {
        Designer d;
        // Here the list itself is the FIFO, not a file named in it, and start-up must pass over it
        // without a prompt of any kind.
        fifowatch::FifoWatch fifo(d.path(QStringLiteral("recent.dat")).toStdString());
#ifdef Q_OS_WIN
        QSKIP(fifowatch::noFifoReason);
#endif
        QVERIFY(fifo.made());
        d.form->startUp({});
        QVERIFY(d.prompts.records.isEmpty());
        QVERIFY(!fifo.openedForReading());
    }

    void glyphSheetThatIsAFifoIsAnError()
    {
        ReadyDesigner d;
        fifowatch::FifoWatch fifo(d.path(QStringLiteral("sheet.bmp")).toStdString());
#ifdef Q_OS_WIN
        QSKIP(fifowatch::noFifoReason);
#endif
        QVERIFY(fifo.made());
        // ReadyDesigner fills every field with something valid, so this one replaced value is the
        // only cause for an error.
        d.form->Edit12->setText(QString::fromStdString(fifo.path()));
        QTest::mouseClick(d.form->Button20, Qt::LeftButton);
        QCOMPARE(d.prompts.texts(ui::PromptRecord::Error),
                 QStringList{QStringLiteral("Cannot open file \"%1\". Not a regular file.").arg(d.form->Edit12->text())});
        QVERIFY(!fifo.openedForReading());
    }

    void decisionPreviewReadsTheChoicePictureOnce()
    {
        ReadyDesigner d;
        const QString picture = d.path(QStringLiteral("choice.counted"));
        writeFile(picture, "any bytes");
        d.form->Edit9->setText(picture);
        // Set to zero just before the click, so that only what the preview itself decodes is
        // counted.
        decodings = 0;
        QTest::mouseClick(d.form->Button21, Qt::LeftButton);
        QVERIFY2(d.prompts.records.isEmpty(), qPrintable(d.prompts.allTexts().join(QLatin1Char('\n'))));
        // Three choices show the picture, yet it may be decoded only once: they have to share one
        // result.
        QCOMPARE(decodings.load(), 1);
        for (const auto& image : {d.form->ChoiceImage1, d.form->ChoiceImage2, d.form->ChoiceImage3}) {
            QVERIFY(image);
            QCOMPARE(image->size(), QSize(32, 32));
        }
    }

    void aFailureOfAnyKindEndsOnlyTheCommand()
    {
        Designer d;
        // Must come after the designer, whose own prompts would otherwise be in force. The errors
        // are therefore looked up in this object and not in d.prompts.
        ThrowingPrompts prompts;  // installs itself over the designer's
        d.form->Edit5->setText(QStringLiteral("/kept/bg.bmp"));
        for (QPushButton* button : {d.form->Button17, d.form->Button16, d.form->Button19, d.form->Button1}) {
            // Emptied for each button, so that the comparison below means exactly one error per
            // command.
            prompts.clear();
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(prompts.texts(ui::PromptRecord::Error), QStringList{QStringLiteral("the dialog broke down.")});
        }
        QCOMPARE(d.form->Edit5->text(), QStringLiteral("/kept/bg.bmp"));
        // A command that disabled the window and left by the exception without enabling it again
        // would be caught here.
        QVERIFY(d.form->isEnabled());
    }
};

// Registers the plugin with Qt at start-up, which works together with QT_STATICPLUGIN defined
// ahead of the Qt headers. Without it no handler would know the format "counted".
Q_IMPORT_PLUGIN(CountingPlugin)

QTEST_MAIN(FaultsTest)
#include "FaultsTest.moc"
