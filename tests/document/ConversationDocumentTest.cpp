// SPDX-License-Identifier: GPL-3.0-or-later
// The open conversation without any window: edits and their undo steps, the changed flag,
// and the document commands with the author's answers given by a script.
#include "core/DialogFile.h"
#include "core/EditorCommands.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

using convoria::ConversationDocument;
using convoria::DocumentOutcome;
using convoria::EditStep;

// The tree as text, one line per node in the order of forEach, indented by two spaces per level.
// Comparing two such texts compares structure and wording at once; a new conversation gives "Root"
// with no indent.
std::string dump(const core::DialogTree& tree)
{
    std::ostringstream out;
    tree.forEach([&](const core::DialogNode* n) {
        out << std::string(2 * core::DialogTree::levelOf(n), ' ') << n->text() << '\n';
    });
    return out.str();
}

// Reads into a tree of its own, so it shows what is on the disk whatever the document holds.
std::string dumpFile(const QString& path)
{
    core::DialogTree tree;
    core::load(tree, path.toStdString());
    return dump(tree);
}

// A file that does not exist gives an empty array. Tests rely on this to check that no file
// appeared: the bytes before and after are then both empty.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The author's answers, in the order the questions come; every question asked is noted.
class ScriptedQuestions : public convoria::DocumentQuestions {
public:
    // Taken from the front, one for each question. A test that expects a further question has to
    // supply an answer first.
    std::deque<bool> answers;
    std::deque<QString> names;
    std::vector<std::string> asked;
    std::vector<QString> nameStarts;

    bool saveChanges() override { return answer("save changes"); }
    bool discardChanges() override { return answer("discard changes"); }
    bool quitWithoutSaving() override { return answer("quit without saving"); }
    bool saveDespiteTextChanges(const core::SaveChanges&) override { return answer("save despite text changes"); }
    QString saveFileName(const QString& start) override
    {
        asked.push_back("file name");
        nameStarts.push_back(start);
        // A question the test did not foresee is a failure, and the empty name it gets means
        // cancel, so the command ends without writing a file.
        if (names.empty()) {
            ADD_FAILURE() << "no file name scripted";
            return {};
        }
        QString name = names.front();
        names.pop_front();
        return name;
    }

private:
    // Notes the question before looking for an answer, so unexpected ones are listed too. Without
    // a scripted answer it says no, the reply that lets the test run on.
    bool answer(const char* question)
    {
        asked.push_back(question);
        if (answers.empty()) {
            ADD_FAILURE() << "no answer scripted for: " << question;
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
};

class ConversationDocumentTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ScriptedQuestions questions;
    // Declared after questions because it keeps working with that object: members are constructed
    // in this order and destroyed in reverse, so the questions outlive the document.
    ConversationDocument document{&questions};
    std::vector<QString> listed;  // what the recent list was given
    int historySignals = 0;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Settings of the test's own: references are not kept unless a test says so.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // These settings hold for the whole process, so each test points them to its own temporary
        // folder and neither reads nor changes the settings of the user running it.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.filePath(QStringLiteral("settings")));
        document.setRecentList([this](const QString& path) { listed.push_back(path); });
        // Connected after the document was built, so the count starts at zero for the first edit.
        QObject::connect(&document, &ConversationDocument::historyChanged, [this] { ++historySignals; });
    }

    // Uses native separators because the tests compare these names with document.path() as plain
    // text.
    QString file(const char* name) const { return QDir::toNativeSeparators(folder.filePath(QString::fromLatin1(name))); }

    // Adds a spoken dialog at the end as one undo step, as the Add dialog button does.
    core::DialogNode* addDialog(const std::string& text)
    {
        // The step ends when it is destroyed on return, after the dialog has been added. The
        // caller therefore finds a finished undo step.
        EditStep step(document, QStringLiteral("Add dialog"));
        return core::addSpokenDialog(document.tree(), nullptr, text, true);
    }

    // A saved conversation of the root and one dialog, as a file of its own.
    QString savedConversation(const char* name, const std::string& text)
    {
        // Built without the document, so neither its changed flag nor its history nor the recent
        // list notices the file.
        core::DialogTree tree;
        tree.addTopLevel(core::grammar::rootText());
        core::addSpokenDialog(tree, nullptr, text, true);
        const QString path = file(name);
        core::save(tree, path.toStdString());
        return path;
    }
};

const std::string kEmpty = "Root\n";

TEST_F(ConversationDocumentTest, StartsAsANewConversation)
{
    EXPECT_EQ(dump(document.tree()), kEmpty);
    EXPECT_FALSE(document.changed());
    EXPECT_TRUE(document.path().isEmpty());
    EXPECT_FALSE(document.history().canUndo());
    // -1 stands for no search position; opening a file has to bring it back to this.
    EXPECT_EQ(document.searchPosition(), -1);
    EXPECT_EQ(document.model()->rowCount(), 1);
}

TEST_F(ConversationDocumentTest, AnEditIsOneStepThatUndoAndRedoWalk)
{
    ASSERT_NE(addDialog("Hello"), nullptr);
    const std::string edited = dump(document.tree());
    ASSERT_NE(edited, kEmpty);
    EXPECT_TRUE(document.changed());
    EXPECT_EQ(document.history().undoName(), "Add dialog");
    // One signal for the whole step, although a spoken dialog adds several nodes to the tree.
    EXPECT_EQ(historySignals, 1);
    // The views see the same tree through the model.
    EXPECT_EQ(document.model()->rowCount(), document.tree().count());

    // Undo has to set the flag by itself; without clearing it first, the flag left by the edit
    // would hide a missing change.
    document.setChanged(false);  // as after a save
    document.undo();
    EXPECT_EQ(dump(document.tree()), kEmpty);
    EXPECT_TRUE(document.changed()) << "undo after a save leaves unsaved work";
    EXPECT_TRUE(document.history().canRedo());
    EXPECT_EQ(document.model()->rowCount(), 1);

    document.setChanged(false);
    EXPECT_NE(document.redo(), nullptr);
    EXPECT_EQ(dump(document.tree()), edited);
    EXPECT_TRUE(document.changed());
    // One each for the edit, the undo and the redo. Clearing the flag in between sends none.
    EXPECT_EQ(historySignals, 3);

    // Nothing left to redo: no step, no change of the flag.
    document.setChanged(false);
    EXPECT_EQ(document.redo(), nullptr);
    EXPECT_FALSE(document.changed());
}

TEST_F(ConversationDocumentTest, NestedStepsAreOneAndAnEmptyStepIsNone)
{
    {
        // addDialog opens a step of its own inside this one. The inner steps join the outer, which
        // gives the single entry its name, and one undo takes back both dialogs.
        EditStep outer(document, QStringLiteral("Outer"));
        addDialog("one");
        addDialog("two");
    }
    EXPECT_EQ(document.history().size(), 1u);
    EXPECT_EQ(document.history().undoName(), "Outer");
    document.undo();
    EXPECT_EQ(dump(document.tree()), kEmpty);

    document.setChanged(false);
    { EditStep nothing(document, QStringLiteral("Nothing")); }
    EXPECT_FALSE(document.changed());
    // Outer has been undone, so no name is left to undo; a recorded empty step would appear here
    // as "Nothing".
    EXPECT_EQ(document.history().undoName(), "");
}

TEST_F(ConversationDocumentTest, EveryChangeOfTheTreeIsUnsavedWork)
{
    // Also a change that no step recorded (it ends the history).
    document.tree().setText(document.tree().firstTopLevel(), "Root changed");
    EXPECT_TRUE(document.changed());
}

TEST_F(ConversationDocumentTest, SaveWritesClearsTheFlagAndListsTheFile)
{
    addDialog("Hello");
    questions.names = {file("talk")};
    const DocumentOutcome saved = document.saveAs();
    EXPECT_TRUE(saved.done());
    EXPECT_EQ(document.path(), file("talk.dlg")) << "Save As adds the extension";
    EXPECT_FALSE(document.changed());
    EXPECT_EQ(dumpFile(document.path()), dump(document.tree()));
    // The list receives the name with the added extension, the one actually written, and not the
    // one that was typed.
    EXPECT_EQ(listed, std::vector<QString>{file("talk.dlg")});

    // Save goes into the document's file without asking.
    addDialog("Again");
    EXPECT_TRUE(document.save().done());
    EXPECT_EQ(dumpFile(file("talk.dlg")), dump(document.tree()));
    // Two saves but one question: the second save took the path that Save As had set.
    EXPECT_EQ(questions.asked, std::vector<std::string>{"file name"});
}

TEST_F(ConversationDocumentTest, SaveWithoutAFileAsksForOneAndMayBeCancelled)
{
    addDialog("Hello");
    // A null name is what a cancelled file dialog returns.
    questions.names = {QString()};
    EXPECT_TRUE(document.save().cancelled());
    EXPECT_TRUE(document.changed());
    EXPECT_TRUE(document.path().isEmpty());
    EXPECT_EQ(questions.nameStarts.size(), 1u);
    EXPECT_EQ(questions.nameStarts[0], ConversationDocument::documentsFolder());

    questions.names = {file("mine.dlg")};
    // The cancelled attempt left no path behind, so save has to ask a second time.
    EXPECT_TRUE(document.save().done());
    EXPECT_EQ(document.path(), file("mine.dlg"));
    EXPECT_EQ(questions.nameStarts.size(), 2u);
}

TEST_F(ConversationDocumentTest, TheSaveQuestionOfNew)
{
    // One row for each way through the question: whether a file is known, what the author answers,
    // and what must have become of the work, the file and the document.
    struct Case {
        const char* name;
        bool hasFile;
        std::deque<bool> answers;
        std::deque<QString> names;
        DocumentOutcome::Result result;
        bool written;  // the unsaved work went into the file
        bool reset;    // the document is new afterwards
    };
    const std::vector<Case> cases = {
        {"No: the work is dropped", true, {false}, {}, DocumentOutcome::Result::Done, false, true},
        {"Yes: saved into the file", true, {true}, {}, DocumentOutcome::Result::Done, true, true},
        {"Yes without a file: saved under the name", false, {true}, {"named.dlg"}, DocumentOutcome::Result::Done,
         true, true},
        {"Yes without a file, name cancelled", false, {true}, {""}, DocumentOutcome::Result::Cancelled, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScriptedQuestions script;
        ConversationDocument doc(&script);
        const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("named.dlg")));
        if (c.hasFile) {
            script.names = {path};
            ASSERT_TRUE(doc.saveAs().done());
        }
        // Taken before the edit. Without a file it is empty, and the cancelled case must find it
        // still empty afterwards.
        const QByteArray before = bytesOf(path);
        {
            // The inner block ends the step before newDocument runs, so the edit is complete in
            // the history.
            EditStep step(doc, QStringLiteral("Add dialog"));
            core::addSpokenDialog(doc.tree(), nullptr, "unsaved", true);
        }
        const std::string work = dump(doc.tree());
        script.asked.clear();
        script.answers = c.answers;
        // The names in the table are mere marks, since the temporary folder is not known there: a
        // filled one stands for path, an empty one for cancel.
        for (const QString& name : c.names)
            script.names.push_back(name.isEmpty() ? QString() : path);

        const DocumentOutcome outcome = doc.newDocument();
        EXPECT_EQ(outcome.result, c.result);
        // The first question alone is compared, as a file name question may follow in the cases
        // without a file.
        EXPECT_EQ(script.asked.front(), "save changes");
        if (c.written)
            EXPECT_EQ(dumpFile(path), work);
        else
            EXPECT_EQ(bytesOf(path), before);
        EXPECT_EQ(dump(doc.tree()), c.reset ? kEmpty : work);
        EXPECT_EQ(doc.changed(), !c.reset);
        // A new document has no path. After the cancelled case it has none either, because the
        // document had no file to begin with.
        EXPECT_EQ(doc.path().isEmpty(), c.reset || !c.hasFile);
        EXPECT_EQ(doc.history().canUndo(), !c.reset);
    }
}

TEST_F(ConversationDocumentTest, NewAsksNothingWithoutUnsavedWork)
{
    EXPECT_TRUE(document.newDocument().done());
    EXPECT_TRUE(questions.asked.empty());
}

TEST_F(ConversationDocumentTest, OpenOverUnsavedWork)
{
    const QString other = savedConversation("other.dlg", "From the file");
    addDialog("unsaved");
    const std::string work = dump(document.tree());

    // Here no means stop and keep the work. In the save question of newDocument no means drop it,
    // so the two answers must not be confused.
    questions.answers = {false};
    EXPECT_TRUE(document.open(other, true).cancelled());
    EXPECT_EQ(dump(document.tree()), work);
    EXPECT_TRUE(document.changed());
    EXPECT_TRUE(document.history().canUndo());
    EXPECT_TRUE(listed.empty());

    questions.answers = {true};
    // Set to something other than -1 so that the reset by the successful open can be seen.
    document.setSearchPosition(5);
    const DocumentOutcome opened = document.open(other, true);
    EXPECT_TRUE(opened.done());
    EXPECT_TRUE(opened.message.isEmpty());
    EXPECT_EQ(dump(document.tree()), dumpFile(other));
    EXPECT_EQ(document.path(), other);
    EXPECT_FALSE(document.changed());
    EXPECT_FALSE(document.history().canUndo());
    EXPECT_EQ(document.searchPosition(), -1);
    EXPECT_EQ(listed, std::vector<QString>{other});
    EXPECT_EQ(questions.asked, (std::vector<std::string>{"discard changes", "discard changes"}));

    // Without unsaved work nothing is asked.
    questions.asked.clear();
    EXPECT_TRUE(document.open(other, false).done());
    EXPECT_TRUE(questions.asked.empty());
}

TEST_F(ConversationDocumentTest, AFileThatCannotBeReadLeavesTheDocument)
{
    const QString bad = file("bad.dlg");
    {
        // The file object is destroyed at the end of this block, which writes its buffer out and
        // closes it before the document reads the file.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no conversation");
    }
    addDialog("kept");
    const std::string work = dump(document.tree());
    // The author agrees to discard, yet the work must survive. The new file therefore has to be
    // read completely before anything of the open document is replaced.
    questions.answers = {true};
    const DocumentOutcome outcome = document.open(bad, true);
    EXPECT_TRUE(outcome.failed());
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_EQ(dump(document.tree()), work);
    EXPECT_TRUE(document.path().isEmpty());
    EXPECT_TRUE(document.changed());
    EXPECT_TRUE(document.history().canUndo());
    EXPECT_TRUE(listed.empty());
}

TEST_F(ConversationDocumentTest, ASaveThatFailsKeepsTheFlagAndTheOldFile)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "the write is made to fail by the process's file size limit (RLIMIT_FSIZE)";
#else
    // Puts a small file in place first, whose bytes have to survive the failed save.
    questions.names = {file("talk.dlg")};
    ASSERT_TRUE(document.saveAs().done());
    const QByteArray old = bytesOf(document.path());
    listed.clear();
    // Enough text that the file cannot stay under the limit.
    for (int i = 0; i < 40; ++i)
        addDialog(std::string(200, 'a' + i % 26));

    // Exceeding the limit sends this signal, which ends the process by default. When it is
    // ignored, the write returns an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Lowers the soft limit and leaves the hard one, so the process may raise it again without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const DocumentOutcome outcome = document.save();
    // Restored before the checks, because the limit holds for every file the process writes,
    // including a report of the test run.
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_TRUE(outcome.failed());
    EXPECT_FALSE(outcome.message.isEmpty());
    EXPECT_TRUE(document.changed());
    // The old content is intact to the last byte, so a failed save must not have begun to
    // overwrite it.
    EXPECT_EQ(bytesOf(document.path()), old);
    EXPECT_TRUE(listed.empty());
#endif
}

TEST_F(ConversationDocumentTest, ARecentListThatCannotBeWritten)
{
    // Replaces the list of the fixture by one that fails on each call; its text has to reach the
    // outcome's message unchanged.
    document.setRecentList([](const QString&) { throw core::Failure("Cannot write file \"Recent.txt\""); });
    addDialog("Hello");
    questions.names = {file("talk.dlg")};
    // The save ends at the list: the file is written, the work still counts as unsaved.
    const DocumentOutcome saved = document.saveAs();
    EXPECT_TRUE(saved.failed());
    EXPECT_EQ(saved.message, QStringLiteral("Cannot write file \"Recent.txt\""));
    EXPECT_EQ(dumpFile(file("talk.dlg")), dump(document.tree()));
    // The flag may thus be cleared only after the list has accepted the file.
    EXPECT_TRUE(document.changed());

    // An open is done, and tells of the list.
    questions.answers = {true};
    // The document still counts as changed after that save, which is why this open needs an
    // answer. In contrast to the save, a failing list does not turn the result into a failure.
    const DocumentOutcome opened = document.open(file("talk.dlg"), true);
    EXPECT_TRUE(opened.done());
    EXPECT_EQ(opened.message, QStringLiteral("Cannot write file \"Recent.txt\""));
    EXPECT_FALSE(document.changed());
}

TEST_F(ConversationDocumentTest, ClosingAndTheExitButton)
{
    EXPECT_TRUE(document.mayClose());
    // With nothing to save the result is cancelled rather than done, and no question appears.
    EXPECT_TRUE(document.offerSave().cancelled());
    EXPECT_TRUE(questions.asked.empty());

    addDialog("Hello");
    // Two attempts to close: no keeps the document open, yes lets it close although the work is
    // unsaved.
    questions.answers = {false, true};
    EXPECT_FALSE(document.mayClose());
    EXPECT_TRUE(document.mayClose());

    questions.answers = {false};
    EXPECT_TRUE(document.offerSave().cancelled());
    // Neither the permitted close nor the declined offer clears the flag, so the next offer has
    // work to save.
    EXPECT_TRUE(document.changed());
    questions.answers = {true};
    questions.names = {file("exit.dlg")};
    EXPECT_TRUE(document.offerSave().done());
    EXPECT_FALSE(document.changed());
    EXPECT_EQ(dumpFile(file("exit.dlg")), dump(document.tree()));
}

TEST_F(ConversationDocumentTest, TextsThatASaveWouldCutAreAskedFor)
{
    addDialog(std::string(300, 'x'));  // more than a stored text holds
    questions.answers = {false};
    EXPECT_TRUE(document.saveAs().cancelled());
    // This question comes before the one for the file name, so a no spares the author the file
    // dialog.
    EXPECT_EQ(questions.asked, std::vector<std::string>{"save despite text changes"});
    EXPECT_TRUE(questions.nameStarts.empty()) << "no file dialog after No";
    EXPECT_TRUE(document.changed());

    questions.answers = {true};
    questions.names = {file("cut.dlg")};
    EXPECT_TRUE(document.saveAs().done());
    EXPECT_FALSE(document.changed());
}

TEST_F(ConversationDocumentTest, ThePlacementAddsWhatTheAddModeSays)
{
    int calls = 0;
    // The mode carries its name together with the function that does the adding. addPending calls
    // that function with the chosen place and returns the node it made.
    document.setAddMode(QStringLiteral("dialog"), [&](core::DialogNode* sibling, core::DialogNode* into) {
        ++calls;
        return core::addSpokenDialog(document.tree(), sibling, "placed", false, into);
    });
    EXPECT_EQ(document.addMode(), QStringLiteral("dialog"));
    core::DialogNode* added = document.addPending(nullptr, nullptr);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(calls, 1);
    // The root and the four nodes that make up one spoken dialog.
    EXPECT_EQ(document.tree().count(), 1 + 4);
}

} // namespace
