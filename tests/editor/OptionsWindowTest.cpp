// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/POptions.h"

#include "core/FileTypeRegistration.h"
#include "core/MemoryRegistry.h"
#include "ui/ScriptedPrompts.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using convoria::TForm8;

namespace {
// These texts are compared character for character with what the form shows. Two of them also
// steer registerAndUnregister(), which picks its registry checks by the expected message.
const QString kRegistered = QStringLiteral("File extension has sucessfully been registered!");
const QString kNotRegistered = QStringLiteral("File extension could not be registered!");
const QString kUnregistered = QStringLiteral("File extension has sucessfully been unregistered!");
const QString kNotUnregistered = QStringLiteral("File could not be unregistered!");
} // namespace

// Most tests give the form an in-memory registry that can be told to refuse keys, and catch its
// message boxes with ScriptedPrompts. The last one lets the form write real files into temporary
// folders.
class OptionsWindowTest : public QObject {
    Q_OBJECT
    static void restore(const char* name, const QByteArray& value)
    {
        // qgetenv() returns a null array for a variable that was not set, which differs from one
        // set to an empty value. Unsetting it again brings back the exact earlier state.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private slots:
    // Runs once before the other tests. Without it Qt would take the application name from the
    // test's executable.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Convoria")); }

    void layout()
    {
        TForm8 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(form.size(), QSize(443, 286));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));

        auto* button1 = form.findChild<QPushButton*>(QStringLiteral("Button1"));
        auto* button2 = form.findChild<QPushButton*>(QStringLiteral("Button2"));
        QVERIFY(button1 && button2);
        QCOMPARE(button1->text(), QStringLiteral("Register *.dlg extension"));
        QCOMPARE(button2->text(), QStringLiteral("Unregister extension"));
        QCOMPARE(button1->pos(), QPoint(8, 8));
        QCOMPARE(button2->pos(), QPoint(8, 40));
        for (QPushButton* b : {button1, button2}) {
            QCOMPARE(b->height(), 25);
            // 137 is a lower bound, not an exact width, because a wider font may need a wider
            // button. The next check makes sure the caption fits.
            QVERIFY(b->width() >= 137);
            QVERIFY2(b->width() >= b->sizeHint().width(), "caption fits");
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
        }
    }

    // Qt Test pairs this with registerAndUnregister() by the _data suffix and runs that test once
    // per row.
    void registerAndUnregister_data()
    {
        QTest::addColumn<QString>("refusedOpen");
        QTest::addColumn<bool>("registeredBefore");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("register") << QString() << false << "Button1" << kRegistered;
        QTest::newRow("register again") << QString() << true << "Button1" << kRegistered;
        // Refusing to open the key gives an ordinary message, while the refused write in
        // platformFailuresGoToTheErrorBox() gives an error box.
        QTest::newRow("key refused") << "Convoria File" << false << "Button1" << kNotRegistered;
        QTest::newRow("unregister") << QString() << true << "Button2" << kUnregistered;
        QTest::newRow("unregister unregistered") << QString() << false << "Button2" << kNotUnregistered;
    }

    void registerAndUnregister()
    {
        QFETCH(QString, refusedOpen);
        QFETCH(bool, registeredBefore);
        QFETCH(QString, button);
        QFETCH(QString, message);

        // The form only gets a pointer to types, which in turn works on registry. Declared in this
        // order, they are destroyed after the form.
        core::MemoryRegistry registry;
        core::RegistryFileTypes types(registry);
        // The old description and program path differ from the expected ones, so "register again"
        // passes only if the values are overwritten.
        if (registeredBefore)
            QVERIFY(types.installExt(".dlg", "Convoria File", "x", "/old/Convoria", "%1", 0));
        // Set after the earlier registration, so that the refusal hits the form's attempt and not
        // the setup.
        if (!refusedOpen.isEmpty())
            registry.refuseOpen.insert(refusedOpen.toStdString());
        // Never handed to the form: it catches the form's prompts just by existing, so it is
        // created before the click.
        ui::ScriptedPrompts prompts;
        TForm8 form;
        form.setRegistrar(&types);
        QTest::mouseClick(form.findChild<QPushButton*>(button), Qt::LeftButton);

        QCOMPARE(prompts.records.size(), 1);
        QCOMPARE(prompts.records[0].kind, ui::PromptRecord::Message);
        QCOMPARE(prompts.records[0].text, message);
        QCOMPARE(prompts.records[0].caption, QStringLiteral("Convoria"));

        const auto keys = registry.snapshot();
        if (message == kRegistered) {
            const std::string program = TForm8::programFilePath().toStdString();
            QCOMPARE(keys.at(".dlg"), std::string("=Convoria File"));
            QCOMPARE(keys.at("Convoria File"), std::string("=Convoria for 3D Game Studio"));
            QCOMPARE(keys.at("Convoria File\\DefaultIcon"), "=" + program + ",0");
            // The quotes keep a path with spaces in one piece. For a program at /opt/my app/x the
            // command is "/opt/my app/x" "%1".
            QCOMPARE(keys.at("Convoria File\\Shell\\Open\\Command"), "=\"" + program + "\" \"%1\"");
        } else if (message == kUnregistered) {
            // Unregistering must leave no key behind, not even an empty parent.
            QVERIFY(keys.empty());
        }
    }

    void platformFailuresGoToTheErrorBox()
    {
        core::MemoryRegistry registry;
        core::RegistryFileTypes types(registry);
        ui::ScriptedPrompts prompts;
        TForm8 form;
        form.setRegistrar(&types);

        registry.refuseWrite.insert(".dlg");
        form.Button1Click();
        // Lifted again, because the setup for the second failure has to write the same key.
        registry.refuseWrite.clear();
        QVERIFY(types.installExt(".dlg", "Convoria File", "x", "/p", "%1", 0));
        // The extension is registered, but its default value now has another type, so
        // unregistering fails while reading it.
        registry.setDefaultOfOtherType(".dlg");
        form.Button2Click();

        QCOMPARE(prompts.records.size(), 2);
        QCOMPARE(prompts.records[0].kind, ui::PromptRecord::Error);
        QCOMPARE(prompts.records[0].text, QStringLiteral("Failed to set data for ''"));
        QCOMPARE(prompts.records[1].kind, ui::PromptRecord::Error);
        QCOMPARE(prompts.records[1].text, QStringLiteral("Invalid data type for ''"));
    }

#ifndef Q_OS_WIN
    // Without an injected registrar the window registers in the user's freedesktop folders.
    void systemRegistrationInTheUsersFolders()
    {
        QTemporaryDir data, config;
        QVERIFY(data.isValid() && config.isValid());
        const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Both variables are redirected before the form exists, so nothing reaches the user's real
        // folders.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        {
            ui::ScriptedPrompts prompts;
            TForm8 form;
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            QFile desktop(data.filePath(QStringLiteral("applications/convoria-file.desktop")));
            QVERIFY(desktop.open(QIODevice::ReadOnly));
            // The line breaks on both sides make this match the whole Exec line. Backslashes in
            // the path are doubled, as the desktop file has them escaped.
            QVERIFY(desktop.readAll().contains(
                "\nExec=\"" + TForm8::programFilePath().toUtf8().replace('\\', "\\\\") + "\" %f\n"));
            QVERIFY(QFile::exists(data.filePath(QStringLiteral("mime/packages/convoria-file.xml"))));
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            QVERIFY(!QFile::exists(data.filePath(QStringLiteral("mime/packages/convoria-file.xml"))));
            QVERIFY(!QFile::exists(data.filePath(QStringLiteral("applications/convoria-file.desktop"))));
            // Unregistering must not leave a mimeapps.list behind either, not even an empty one.
            QVERIFY(!QFile::exists(config.filePath(QStringLiteral("mimeapps.list"))));
            QCOMPARE(prompts.texts(ui::PromptRecord::Message), QStringList({kRegistered, kUnregistered}));
        }
        // Done after the inner block, so the form is already gone when the variables change back.
        restore("XDG_DATA_HOME", oldData);
        restore("XDG_CONFIG_HOME", oldConfig);
    }
#endif
};

QTEST_MAIN(OptionsWindowTest)
#include "OptionsWindowTest.moc"
