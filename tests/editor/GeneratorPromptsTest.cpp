// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/GeneratorPrompts.h"

#include "core/DialogTree.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "ui/ProgramFolder.h"
#include "ui/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs the project generator end to end in a temporary folder and checks what the user is asked
// and told. initTestCase lays out a small program folder, seven pictures and an ini file naming
// them, and a dialog tree pointing at that ini; the tests share all of it. Each test puts its own
// ScriptedPrompts on the stack before calling generateProject, then reads the recorded prompts and
// looks at the result or the disk.
class GeneratorPromptsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir tmp;
    core::DialogTree tree;

    // Creates the parent folders first, so callers need no mkpath of their own. A failed QVERIFY
    // here returns from this helper only; the calling slot runs on.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        const QString program = tmp.filePath("kit") + "/";
        QDir().mkpath(program + "Projects");
        write(program + "bin/Dialog.dll", "dll");
        write(program + "bin/PanelEvent.wdl", "wdl");
        ui::setProgramFolder(program);
        core::IniDocument ini;
        for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
            const QString picture = tmp.filePath(QString("src/%1.bmp").arg(key));
            // Each file holds "BM" plus its key, as in "BMnextup": distinct contents, but no
            // decodable picture.
            write(picture, QByteArray("BM") + key);
            ini.writeString("Appearance", key, picture.toStdString());
        }
        // The src folder exists by now because writing the pictures created it.
        ini.saveTo(tmp.filePath("src/panel.ini").toStdString());
        tree.addChild(tree.addTopLevel("Root"), "Config = " + tmp.filePath("src/panel.ini").toStdString());
    }

    void cleanupTestCase() { ui::setProgramFolder(QString()); }

    void asksAndReportsThroughThePrompts()
    {
        ui::ScriptedPrompts prompts;  // the input box is cancelled: the proposed name is used
        const core::GeneratorResult result =
            convoria::generateProject(nullptr, tree, tmp.filePath("games/talk.dlg"));
        QVERIFY(result.completed);
        QCOMPARE(prompts.records.size(), 2);
        QCOMPARE(prompts.records[0].kind, ui::PromptRecord::Input);
        QCOMPARE(prompts.records[0].caption, QString("Project name"));
        QCOMPARE(prompts.records[0].text, QString("Please enter a project name"));
        // The proposed name is the dialog file's name without folder and extension: games/talk.dlg
        // gives "talk".
        QCOMPARE(prompts.records[0].extra, QStringList{"talk"});
        QCOMPARE(prompts.texts(ui::PromptRecord::Message), QStringList{"Project folder created successfully!"});
        QVERIFY(QFile::exists(tmp.filePath("kit/Projects/talk/WDLAction.wdl")));
        QVERIFY(QFile::exists(tmp.filePath("kit/Projects/talk/talk.dlg")));
    }

    void failureGoesToTheErrorBox()
    {
        ui::ScriptedPrompts prompts;
        // The first test leaves Projects/talk in the shared folder, so this run takes another
        // name.
        prompts.inputAnswers.push_back(QString("failing"));
        const core::GeneratorResult result = convoria::generateProject(
            nullptr, tree, tmp.filePath("games/talk.dlg"),
            [](const std::string& path) { throw core::Failure("Cannot create file \"" + path + "\". Disk full"); });
        QVERIFY(!result.completed);
        const QStringList errors = prompts.texts(ui::PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("Cannot create file"), qPrintable(errors[0]));
        QVERIFY(prompts.texts(ui::PromptRecord::Message).isEmpty());
    }

    void nameThatIsNoFolderNameIsRefused()
    {
        ui::ScriptedPrompts prompts;
        prompts.inputAnswers.push_back(QString("../outside"));
        const core::GeneratorResult result =
            convoria::generateProject(nullptr, tree, tmp.filePath("games/talk.dlg"));
        QVERIFY(!result.completed);
        QCOMPARE(prompts.texts(ui::PromptRecord::Message),
                 QStringList{QString("The project name \"../outside\" cannot be a folder name!")});
        QVERIFY(prompts.texts(ui::PromptRecord::Error).isEmpty());
        // Joined to kit/Projects, "../outside" would resolve to kit/outside, so that is where a
        // stray folder would show up.
        QVERIFY(!QFileInfo::exists(tmp.filePath("kit/outside")));
    }
};

QTEST_MAIN(GeneratorPromptsTest)
#include "GeneratorPromptsTest.moc"
