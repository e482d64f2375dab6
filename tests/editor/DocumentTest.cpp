// SPDX-License-Identifier: GPL-3.0-or-later
// The document commands of the main window: New, Open, Save, Save As, closing, the
// configuration file, starting the panel designer, and the recent-file list.
#include "EditorFixture.h"

#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "editor/PAbout.h"
#include "editor/PFont.h"
#include "editor/POptions.h"
#include "ui/ProgramFolder.h"

#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace editortest;
using ui::PromptRecord;

namespace {

// Drives the main window's document commands against real files in temporary folders and checks
// that the tree, the caption and path, the changed flag and the recent list stay in step. A
// typical slot makes Folders, writes conversations, opens Windows, edits, queues answers, runs one
// command and compares the recorded prompts and the files. Folders comes before Windows because it
// redirects the program folder and the current folder, which the whole process shares. File
// dialogs and questions are answered by script; a file dialog with no queued answer counts as
// cancelled.
const QString kSaveQuestion = QStringLiteral("Dialog has been changed!\n\rDo you want to save your dialog file?");
const QString kDiscardQuestion =
    QStringLiteral("Dialog has been changed!\n\rDo you want to continue without saving?");
const QString kQuitQuestion = QStringLiteral("Dialog has been changed!\n\rDo you want to quit without saving?");

// A temporary program folder for one test, and the folder the test's files go in (the
// current folder while the test runs).
struct Folders {
    QTemporaryDir program;
    QTemporaryDir work;
    // Initialised before the constructor body runs, so it holds the folder that was current before
    // setCurrent.
    QString previousCurrent = QDir::currentPath();
    Folders()
    {
        ui::setProgramFolder(program.path());
        QDir::setCurrent(work.path());
    }
    // This body runs before the two QTemporaryDir members are destroyed, so the process has left
    // the working folder by the time that folder is deleted.
    ~Folders()
    {
        QDir::setCurrent(previousCurrent);
        ui::setProgramFolder(QString());
    }
    // Results are compared as text with captions, error messages and the recent list, so the
    // separators must be the native ones.
    QString file(const QString& name) const { return QDir::toNativeSeparators(work.filePath(name)); }
    QString recentFile() const { return QDir::toNativeSeparators(program.filePath(QStringLiteral("Recent.txt"))); }
    QByteArray recentBytes() const
    {
        QFile f(recentFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void writeRecent(const QByteArray& bytes) const
    {
        QFile f(recentFile());
        // QVERIFY returns from this helper only: the test is marked as failed, but the caller goes
        // on with its next statement.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Writes a conversation with the root and one spoken dialog whose text is marker.
void writeConversation(const QString& path, const std::string& marker)
{
    // Built with the core functions alone, so a file can exist before any window does and writing
    // it does not touch the recent list.
    core::DialogTree t;
    t.addTopLevel("Root");
    core::addSpokenDialog(t, nullptr, marker, true);
    core::save(t, path.toStdString());
}

// One conversation per name in the working folder, each marked with its name; their paths.
QStringList writeConversations(const Folders& folders, std::initializer_list<const char*> names)
{
    // The paths keep the order of the names, so files.at(2) belongs to the third name. As the
    // marker is the bare file name, marker() later tells which of the files was opened.
    QStringList files;
    for (const char* name : names) {
        files << folders.file(QString::fromLatin1(name));
        writeConversation(files.back(), name);
    }
    return files;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The text of the first "Text = " node: which conversation the window holds.
std::string marker(Windows& w)
{
    std::string found;
    w.tree().forEach([&](const core::DialogNode* n) {
        // rfind from position 0 can match only at the start, which makes it a prefix test. The
        // prefix has 7 characters, so "Text = second" gives "second". The lambda cannot stop the
        // walk, so found.empty() is what keeps the first hit; with no such node the result is
        // empty.
        if (found.empty() && n->text().rfind("Text = ", 0) == 0)
            found = n->text().substr(7);
    });
    return found;
}

// The file as the window would save it now.
QByteArray currentBytes(Windows& w)
{
    // The display size of the tree is part of the saved data, so these bytes match a file only if
    // the tree view had the same size when it was saved.
    return QByteArray::fromStdString(core::serializeDialog(w.tree(), w.form->treeDisplaySize()));
}

// Makes an unsaved change the way the author does: a new selection.
void touch(Windows& w)
{
    // Cleared first, so that the check at the end proves that the selection set the flag and not
    // some earlier edit.
    w.form->document().setChanged(false);
    w.form->selectNode(w.tree().lastTopLevel());
    // If the last top-level node was selected already, selecting it again changes nothing. The
    // detour over the first node then makes a real change, which needs two different top-level
    // nodes. Either way the last one ends up selected.
    if (!w.form->document().changed()) {
        w.form->selectNode(w.tree().firstTopLevel());
        w.form->selectNode(w.tree().lastTopLevel());
    }
    QVERIFY(w.form->document().changed());
}

QString caption(const QString& path) { return QStringLiteral("Convoria [") + path + QLatin1Char(']'); }

QByteArray recentLines(const QStringList& lines)
{
    QByteArray out;
    // The last line ends in CR LF as well, so five entries give five line ends.
    for (const QString& line : lines)
        out += line.toUtf8() + "\r\n";
    return out;
}

QStringList records(const ui::ScriptedPrompts& p)
{
    QStringList out;
    // Indexed by the kind of the record, so the names must stand in the order of the enum's
    // values. A new kind needs its name at the matching place.
    const char* kinds[] = {"Message", "Confirm", "Error",  "OpenFile",       "SaveFile",
                           "Font",    "Color",   "Input",  "OpenWithSystem", "StartProgram", "ConfirmOrCancel"};
    for (const PromptRecord& r : p.records)
        out << QString::fromLatin1(kinds[r.kind]);
    return out;
}

#ifdef Q_OS_UNIX
// Files written by this process may not grow past limit bytes while it lives: writing
// beyond fails as on a full disk.
struct FileSizeLimit {
    rlimit previous{};
    explicit FileSizeLimit(rlim_t limit)
    {
        // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with EFBIG instead and the code under test can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit l = previous;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};
#endif

} // namespace

// Qt Test runs a slot once for each row when a slot of the same name with _data exists. There is
// no init or cleanup slot: state lives in the local Folders and Windows of each test, so a test
// can also be run alone.
class DocumentTest : public QObject {
    Q_OBJECT
private slots:
    void newCommand_data();
    void newCommand();
    void saveAndSaveAsNames_data();
    void saveAndSaveAsNames();
    void saveDialogRemembersTheName();
    void saveWithAFileKeepsCaptionAndListOrder();
    void cancelledDialogsChangeNothing();
    void failedSaveToANewName();
    void failedSaveKeepsThePreviousFile();
    void open_data();
    void open();
    void closingTheWindow_data();
    void closingTheWindow();
    void unsavedEditsAreNeverLostSilently_data();
    void unsavedEditsAreNeverLostSilently();
    void exitButton_data();
    void exitButton();
    void configFileChosenTwice();
    void doubleClickStartsThePanelDesigner_data();
    void doubleClickStartsThePanelDesigner();
    void doubleClickWithTheMouse_data();
    void doubleClickWithTheMouse();
    void conversationDialogsStartAtTheDocument();
    void questionsThatDiscardWorkDefaultToNo();
    void everyLoadClearsTheUpdateField_data();
    void everyLoadClearsTheUpdateField();
    void recentListAtFirstStartAndAfterADeletion();
    void recentListKeepsTheNewestFive();
    void recentListIgnoresLetterCase();
    void openingFromTheListDoesNotMoveIt();
    void recentEntries_data();
    void recentEntries();
    void pathWithAmpersandOpensFromTheList();
    void unwritableRecentListEndsTheCommand();
    void startUpArgumentIsAddedToTheList();
    void menuOpensTheOtherWindows();
    void menuShortcutsWorkInTextFields();
    void generateProjectUsesTheTreeInMemory();
};

// ------------------------------------------------------------------ New

void DocumentTest::newCommand_data()
{
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("saveName");   // answer of the save dialog; empty: cancelled
    QTest::addColumn<bool>("reset");         // the window ends with a new document
    QTest::addColumn<QString>("writtenName");  // the file New saved; empty: none

    // With nothing changed, the queued answer must stay unused, as no question may appear.
    QTest::newRow("unchanged, no question") << true << false << false << QString() << true << QString();
    QTest::newRow("changed, No") << true << true << false << QString() << true << QString();
    QTest::newRow("changed, Yes, with a file") << true << true << true << QString() << true << "doc.dlg";
    QTest::newRow("changed, Yes, no file, cancelled") << false << true << true << QString() << false << QString();
    // A first Save takes the name as it is, so "talk" is written without an extension.
    QTest::newRow("changed, Yes, no file, named talk") << false << true << true << "talk" << true << "talk";
    // The folder "gone" does not exist and saving does not make it, so this save fails after a
    // name was chosen.
    QTest::newRow("changed, Yes, no file, save fails") << false << true << true << "gone/talk" << false << QString();
}

void DocumentTest::newCommand()
{
    QFETCH(bool, hasFile);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(QString, saveName);
    QFETCH(bool, reset);
    QFETCH(QString, writtenName);

    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "original");
    Windows w(hasFile ? doc : QString());
    // Read only after the window has started, because a start-up document is itself added to the
    // list.
    const QByteArray recentBefore = folders.recentBytes();
    w.spoken(2);
    // spoken() sets the flag, so the unchanged row has to clear it by hand. Its tree still differs
    // from the file on disk, which is how the test can tell later that New did not write the file.
    if (changed)
        touch(w);
    else
        w.form->document().setChanged(false);
    // What a save would write now. It has to be taken before the command, since New empties the
    // tree that it saved.
    const QByteArray unsaved = currentBytes(w);
    const std::string before = dump(w.tree());
    const QString captionBefore = w.form->windowTitle();
    w.prompts.clear();
    w.prompts.confirmAnswers = {answer};
    if (!saveName.isEmpty())
        w.prompts.fileAnswers = {folders.file(saveName)};

    w.form->New1Click();

    QCOMPARE(w.prompts.texts(PromptRecord::Confirm), changed ? QStringList{kSaveQuestion} : QStringList{});
    // A name is asked for only if there are changes, the answer is Yes and no file is known. With
    // a file, Yes writes straight to it.
    const bool asked = changed && answer && !hasFile;
    QCOMPARE(w.prompts.texts(PromptRecord::SaveFile).size(), asked ? 1 : 0);
    // The prompts were cleared just before New, so record 0 is the question and record 1 the save
    // dialog. For file dialogs, extra holds the filter at 0 and the starting path at 1.
    if (asked)
        QCOMPARE(w.prompts.records.at(1).extra.at(0), QStringLiteral("*.dlg (*.dlg)"));
    if (reset) {
        // A new document is not an empty tree: it holds one bold node named Root, and has no path
        // and no unsaved changes.
        QCOMPARE(dump(w.tree()), std::string("Root\n"));
        QVERIFY(w.tree().firstTopLevel()->bold());
        QCOMPARE(w.tree().firstTopLevel()->imageIndex(), 3);
        QCOMPARE(w.form->windowTitle(), QStringLiteral("Convoria"));
        QVERIFY(w.form->document().path().isEmpty());
        QVERIFY(!w.form->document().changed());
    } else {
        // A cancelled or failed save must stop New before it resets anything, or the edits would
        // be gone without having been written.
        QCOMPARE(dump(w.tree()), before);
        QVERIFY(w.form->document().changed());
    }
    if (!writtenName.isEmpty())
        QCOMPARE(fileBytes(folders.file(writtenName)), unsaved);
    else if (hasFile)
        QVERIFY(fileBytes(doc) != unsaved);  // the previous file was not written
    // New never touches the recent list.
    QCOMPARE(folders.recentBytes(), recentBefore);

    // The extra checks pick their row by its tag, so renaming a row in newCommand_data would drop
    // them without a failure.
    if (QByteArray(QTest::currentDataTag()) == "changed, Yes, no file, cancelled")
        QCOMPARE(w.form->windowTitle(), captionBefore);
    if (QByteArray(QTest::currentDataTag()) == "changed, Yes, no file, save fails") {
        // The caption and the path were set before the save failed.
        QCOMPARE(w.form->document().path(), folders.file(saveName));
        QCOMPARE(w.form->windowTitle(), caption(folders.file(saveName)));
        QCOMPARE(w.prompts.texts(PromptRecord::Error).size(), 1);
        QVERIFY(w.prompts.texts(PromptRecord::Error).at(0).startsWith(
            QStringLiteral("Cannot create file \"") + folders.file(saveName) + QStringLiteral("\". ")));
        // Only the start and the closing full stop are compared. The reason between them is left
        // open, because system error texts differ between platforms.
        QVERIFY(w.prompts.texts(PromptRecord::Error).at(0).endsWith(QLatin1Char('.')));
    }
    if (QByteArray(QTest::currentDataTag()) == "changed, No") {
        // The next Save asks for a name instead of writing the previous file.
        w.prompts.clear();
        // A path left over from the old document would let this Save write doc.dlg without a
        // dialog. The recorded dialog shows that New forgot the path, and with no answer queued it
        // is cancelled.
        w.form->Save1Click();
        QCOMPARE(records(w.prompts), QStringList{QStringLiteral("SaveFile")});
        // The new tree has no "Text = " node, so marker() finds nothing.
        QCOMPARE(marker(w), std::string());
        QVERIFY(fileBytes(doc) != currentBytes(w));
    }
}

// ------------------------------------------------------------------ Save, Save As

void DocumentTest::saveAndSaveAsNames_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");

    QTest::newRow("Save As talk") << true << "talk" << "talk.dlg";
    // The check for an extension counts letter case: ".DLG" is not ".dlg", so Save As appends one
    // more and writes "talk.DLG.dlg".
    QTest::newRow("Save As talk.DLG") << true << "talk.DLG" << "talk.DLG.dlg";
    QTest::newRow("Save As talk.dlg") << true << "talk.dlg" << "talk.dlg";
    // The extension is added to the name as it stands, so a closing full stop is kept and "talk."
    // becomes "talk..dlg".
    QTest::newRow("Save As talk.") << true << "talk." << "talk..dlg";
    // Only the file name counts: the ".dlg" of the folder must not be taken for the extension of
    // "talk".
    QTest::newRow("Save As, full stop only in the folder") << true << "a.dlg/talk" << "a.dlg/talk.dlg";
    // The first Save appends nothing, so these two rows expect the written name to equal the
    // chosen one.
    QTest::newRow("first Save talk") << false << "talk" << "talk";
    QTest::newRow("first Save talk.DLG") << false << "talk.DLG" << "talk.DLG";
}

void DocumentTest::saveAndSaveAsNames()
{
    QFETCH(bool, saveAs);
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    Folders folders;
    // Made for every row, though only "a.dlg/talk" needs it; saving into a folder that does not
    // exist fails.
    QDir(folders.work.path()).mkdir(QStringLiteral("a.dlg"));
    Windows w;
    w.spoken(2);
    touch(w);
    w.prompts.fileAnswers = {folders.file(chosen)};
    if (saveAs)
        w.form->SaveAs1Click();
    else
        w.form->Save1Click();

    const QString path = folders.file(written);
    QCOMPARE(fileBytes(path), currentBytes(w));
    // When an extension was appended, no file may be left behind under the name without it.
    if (chosen != written)
        QVERIFY(!QFileInfo::exists(folders.file(chosen)) || QFileInfo(folders.file(chosen)).isDir());
    QCOMPARE(w.form->document().path(), path);
    QCOMPARE(w.form->windowTitle(), caption(path));
    QVERIFY(!w.form->document().changed());
    // The list file has five lines from its first entry on: the saved path on top and "empty" in
    // the four unused places.
    QCOMPARE(folders.recentBytes(), recentLines({path, "empty", "empty", "empty", "empty"}));
    QCOMPARE(w.form->recentPaths().at(0), path);
    QVERIFY(w.prompts.texts(PromptRecord::Error).isEmpty());
}

void DocumentTest::saveDialogRemembersTheName()
{
    Folders folders;
    Windows w;
    w.prompts.fileAnswers = {folders.file(QStringLiteral("talk"))};
    w.form->SaveAs1Click();
    w.form->SaveAs1Click();  // cancelled: the name stays
    w.prompts.fileAnswers = {folders.file(QStringLiteral("other"))};
    // New takes away the document's path but not the name remembered for the dialog. Nothing is
    // unsaved here, so New asks nothing and the queued answer is left for the Save that follows.
    w.form->New1Click();
    w.form->Save1Click();
    w.form->New1Click();
    w.form->Save1Click();  // cancelled
    // Four save dialogs are recorded: two for Save As and two for Save, each Save following a New.
    // The last one starts at "other" without an extension, because Save appends none.
    QList<QString> starts;
    for (const PromptRecord& r : w.prompts.records)
        if (r.kind == PromptRecord::SaveFile)
            starts << r.extra.at(1);
    // The first dialog starts in the documents folder, then at the name chosen last, with the
    // appended extension.
    QCOMPARE(starts, (QList<QString>{convoria::ConversationDocument::documentsFolder(), folders.file(QStringLiteral("talk.dlg")),
                                     folders.file(QStringLiteral("talk.dlg")), folders.file(QStringLiteral("other"))}));
}

void DocumentTest::saveWithAFileKeepsCaptionAndListOrder()
{
    Folders folders;
    const QStringList files = writeConversations(folders, {"a.dlg", "doc.dlg", "b.dlg"});
    // doc.dlg is listed first at the start, then the two added paths push it down to third place.
    // Only from there would it show if a save moved the file to the top.
    Windows w(files.at(1));
    w.form->addToRecentMenu(files.at(0));
    w.form->addToRecentMenu(files.at(2));
    const QByteArray listBefore = folders.recentBytes();
    QCOMPARE(listBefore, recentLines({files.at(2), files.at(0), files.at(1), "empty", "empty"}));
    w.spoken(1);
    touch(w);
    w.form->Save1Click();
    // The path is known, so Save neither asks for a name nor asks whether to overwrite.
    QCOMPARE(records(w.prompts), QStringList{});
    QCOMPARE(fileBytes(files.at(1)), currentBytes(w));
    QCOMPARE(w.form->windowTitle(), caption(files.at(1)));
    QVERIFY(!w.form->document().changed());
    QCOMPARE(folders.recentBytes(), listBefore);
}

void DocumentTest::cancelledDialogsChangeNothing()
{
    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "original");
    // Commands 0 to 2 run in a window without a document, and 3 repeats Save As with one. No file
    // answer is queued, so each dialog is cancelled.
    for (int command = 0; command < 4; ++command) {
        Windows w(command == 3 ? doc : QString());
        w.spoken(1);
        touch(w);
        const std::string before = dump(w.tree());
        const QString title = w.form->windowTitle();
        const QByteArray list = folders.recentBytes();
        switch (command) {
        case 0: w.form->Save1Click(); break;
        case 1: w.form->SaveAs1Click(); break;
        case 2: w.form->Open1Click(); break;
        case 3: w.form->SaveAs1Click(); break;
        }
        // The one record is the file dialog itself. So Open asks nothing about the unsaved changes
        // when its dialog is cancelled, although the flag is set.
        QCOMPARE(w.prompts.records.size(), 1);
        QCOMPARE(dump(w.tree()), before);
        QCOMPARE(w.form->windowTitle(), title);
        QVERIFY(w.form->document().changed());
        QCOMPARE(folders.recentBytes(), list);
        // doc.dlg was there before; a cancelled command must not leave a new or temporary file
        // next to it.
        QCOMPARE(QDir(folders.work.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.dlg")});
    }
}

void DocumentTest::failedSaveToANewName()
{
    Folders folders;
    for (bool saveAs : {false, true}) {
        Windows w;
        w.spoken(1);
        touch(w);
        // The folder "gone" is never made, so creating the file fails. Each pass has its own
        // window, so Save and Save As both start without a path.
        const QString chosen = folders.file(QStringLiteral("gone/talk.dlg"));
        w.prompts.fileAnswers = {chosen};
        if (saveAs)
            w.form->SaveAs1Click();
        else
            w.form->Save1Click();
        const QStringList errors = w.prompts.texts(PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).startsWith(QStringLiteral("Cannot create file \"") + chosen + QStringLiteral("\". ")),
                 qPrintable(errors.at(0)));
        // Caption and path name the new file; the flag stays set; the list is untouched.
        QCOMPARE(w.form->document().path(), chosen);
        QCOMPARE(w.form->windowTitle(), caption(chosen));
        QVERIFY(w.form->document().changed());
        // No window here had a start-up document and no save succeeded, so a list file could only
        // come from the failed path being added.
        QCOMPARE(folders.recentBytes(), QByteArray("<none>"));
        QCOMPARE(w.form->recentPaths().at(0), QStringLiteral("empty"));
    }
}

void DocumentTest::failedSaveKeepsThePreviousFile()
{
#ifdef Q_OS_UNIX
    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "original");
    const QByteArray original = fileBytes(doc);
    Windows w(doc);
    // Twenty added dialogs make the new contents longer than the original, so the save is bound to
    // run into a limit set to the original's size.
    w.spoken(20);
    touch(w);
    {
        // The inner block ends the limit before the second save. While it lasts, no file can grow
        // past the old size, so the write breaks off part of the way.
        FileSizeLimit limit(static_cast<rlim_t>(original.size()));
        w.form->Save1Click();
    }
    QCOMPARE(w.prompts.texts(PromptRecord::Error),
             QStringList{QStringLiteral("Stream write error. Cannot write file \"%1\". %2.")
                             .arg(QDir::toNativeSeparators(doc), QString::fromStdString(core::systemErrorText(EFBIG)))});
    // The previous file must survive whole, so the new contents must not go over it before they
    // have been written completely.
    QCOMPARE(fileBytes(doc), original);
    QVERIFY(w.form->document().changed());
    // The broken-off write must not leave a partial file beside the document either.
    QCOMPARE(QDir(folders.work.path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.dlg")});
    // A later save succeeds.
    w.form->Save1Click();
    QCOMPARE(fileBytes(doc), currentBytes(w));
    QVERIFY(!w.form->document().changed());
#else
    QSKIP("needs a file size limit");
#endif
}

// ------------------------------------------------------------------ Open

void DocumentTest::open_data()
{
    QTest::addColumn<QString>("file");     // good, missing, damaged
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("error");     // start of the error text; empty: none
    QTest::addColumn<bool>("opened");

    QTest::newRow("unchanged") << "good" << false << false << QString() << true;
    QTest::newRow("changed, Yes") << "good" << true << true << QString() << true;
    // The file is damaged on purpose: reading it would bring up an error box, so a run without one
    // proves that No stopped the command before the file was read.
    QTest::newRow("changed, No reads nothing") << "damaged" << true << false << QString() << false;
    QTest::newRow("missing file") << "missing" << false << false << "Cannot open file \"" << false;
    // Changed and answered Yes, so the row also shows that a load that fails after the question
    // keeps the unsaved edits.
    QTest::newRow("damaged file") << "damaged" << true << true << "Invalid stream format." << false;
}

void DocumentTest::open()
{
    QFETCH(QString, file);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(QString, error);
    QFETCH(bool, opened);

    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    // The name of the row becomes the name of the file. Neither branch below writes "missing.dlg",
    // so that file stays absent.
    const QString chosen = folders.file(file + QStringLiteral(".dlg"));
    if (file == QLatin1String("good"))
        writeConversation(chosen, "second");
    if (file == QLatin1String("damaged")) {
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("XXXX not a conversation");
    }
    Windows w(doc);
    // Even in the unchanged rows the tree now differs from doc.dlg, so loading anything over it
    // would show in the dump.
    w.spoken(1);
    if (changed)
        touch(w);
    else
        w.form->document().setChanged(false);
    const std::string before = dump(w.tree());
    const QByteArray list = folders.recentBytes();
    w.prompts.clear();
    w.prompts.fileAnswers = {chosen};
    w.prompts.confirmAnswers = {answer};

    w.form->Open1Click();

    // The file is chosen before the question.
    QStringList expected{QStringLiteral("OpenFile")};
    if (changed)
        expected << QStringLiteral("Confirm");
    if (!error.isEmpty())
        expected << QStringLiteral("Error");
    // Comparing the whole list checks the order of the prompts and also that nothing else was
    // asked.
    QCOMPARE(records(w.prompts), expected);
    QCOMPARE(w.prompts.records.at(0).extra.at(0), QStringLiteral("*.dlg (*.dlg)"));
    if (changed)
        QCOMPARE(w.prompts.texts(PromptRecord::Confirm), QStringList{kDiscardQuestion});
    if (!error.isEmpty())
        QVERIFY2(w.prompts.texts(PromptRecord::Error).at(0).startsWith(error),
                 qPrintable(w.prompts.texts(PromptRecord::Error).at(0)));
    if (opened) {
        QCOMPARE(marker(w), std::string("second"));
        QCOMPARE(w.form->document().path(), chosen);
        QCOMPARE(w.form->windowTitle(), caption(chosen));
        QVERIFY(!w.form->document().changed());
        QVERIFY(allExpanded(*w.form));
        // doc comes second because the window added its start-up document to the list before this
        // command ran.
        QCOMPARE(folders.recentBytes(), recentLines({chosen, doc, "empty", "empty", "empty"}));
    } else {
        QCOMPARE(dump(w.tree()), before);
        QCOMPARE(w.form->document().path(), doc);
        QCOMPARE(w.form->windowTitle(), caption(doc));
        // A refused or failed open must leave the flag as it was. If it were cleared, the next
        // close would drop the edits without a question.
        QCOMPARE(w.form->document().changed(), changed);
        QCOMPARE(folders.recentBytes(), list);
    }
}

// ------------------------------------------------------------------ closing

void DocumentTest::closingTheWindow_data()
{
    QTest::addColumn<int>("how");  // 0 the Close entry, 1 QWidget::close (close box, Alt+F4)
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closes");

    // Both ways of closing get the same three rows, so the menu entry and the close box cannot
    // drift apart.
    for (int how : {0, 1}) {
        const char* by = how == 0 ? "Close entry" : "close box";
        QTest::addRow("%s, unchanged", by) << how << false << false << true;
        QTest::addRow("%s, changed, No", by) << how << true << false << false;
        QTest::addRow("%s, changed, Yes", by) << how << true << true << true;
    }
}

void DocumentTest::closingTheWindow()
{
    QFETCH(int, how);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(bool, closes);

    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    const QByteArray original = fileBytes(doc);
    Windows w(doc);
    // The window must really be visible first; a window never shown would pass the check for
    // closing without having closed.
    w.showAndWait();
    w.spoken(1);
    if (changed)
        touch(w);
    else
        w.form->document().setChanged(false);
    const std::string before = dump(w.tree());
    w.prompts.clear();
    w.prompts.confirmAnswers = {answer};
    if (how == 0)
        w.form->Exit1->trigger();
    else
        w.form->close();
    QCOMPARE(w.prompts.texts(PromptRecord::Confirm), changed ? QStringList{kQuitQuestion} : QStringList{});
    QCOMPARE(w.form->isVisible(), !closes);
    // Closing hides the window but does not destroy it, so its tree and flag can still be read
    // here.
    QCOMPARE(dump(w.tree()), before);
    // Yes means quitting without saving, so the flag stays set even when the window closes; only a
    // save or a load clears it.
    QCOMPARE(w.form->document().changed(), changed);
    QCOMPARE(fileBytes(doc), original);  // nothing is written
}

void DocumentTest::unsavedEditsAreNeverLostSilently_data()
{
    // The number picks a case of the switch in the test body, so a new kind of edit needs both a
    // row and a case.
    QTest::addColumn<int>("edit");
    QTest::newRow("dialog added at the end") << 0;
    QTest::newRow("decision added at the end") << 1;
    QTest::newRow("action added") << 2;
    QTest::newRow("text updated") << 3;
    QTest::newRow("node deleted") << 4;
    QTest::newRow("text edited in place") << 5;
    QTest::newRow("configuration chosen") << 6;
}

void DocumentTest::unsavedEditsAreNeverLostSilently()
{
    QFETCH(int, edit);
    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    Windows w(doc);
    w.showAndWait();
    w.form->Memo1->setPlainText(QStringLiteral("extra"));
    w.select("Text = first");
    // Selecting a node sets the flag by itself, as touch() relies on. It is cleared after the
    // selection so that only the edit below can set it again.
    w.form->document().setChanged(false);
    switch (edit) {
    case 0: w.form->SpeedButton7Click(); break;
    case 1:
        w.choices({QStringLiteral("yes")});
        w.form->SpeedButton11Click();
        break;
    case 2:
        w.select("Dialog1");
        // Moving to another node has just set the flag once more, so it is cleared a second time
        // before the action is added.
        w.form->document().setChanged(false);
        w.form->ComboBox2->setEditText(QStringLiteral("f"));
        w.form->SpeedButton2Click();
        break;
    case 3:
        w.form->Edit1->setText(QStringLiteral("Text = second"));
        w.form->SpeedButton13Click();
        break;
    case 4:
        // Deleting is expected to ask first, so a Yes is queued for it.
        w.prompts.confirmAnswers = {true};
        w.form->SpeedButton14Click();
        break;
    case 5:
        // An in-place editor of a Qt view hands its text to the model through setData, so this
        // takes the same path without opening an editor.
        QVERIFY(w.form->document().model()->setData(w.indexOf("Text = first"), QStringLiteral("Text = second")));
        break;
    case 6:
        // panel.ini is never created: choosing a configuration only stores its path in the tree,
        // and the file is not needed for that.
        w.prompts.fileAnswers = {folders.file(QStringLiteral("panel.ini"))};
        w.form->Edit4Click();
        break;
    }
    QVERIFY(w.form->document().changed());
    // The flag alone would not be enough. The contents must differ too, which shows that the edit
    // is one the author could lose.
    QVERIFY(fileBytes(doc) != currentBytes(w));
    // Closing asks; No keeps the window and the work.
    w.prompts.clear();
    // The prompts were just cleared and no answer is queued, so the question counts as answered
    // with No.
    w.form->close();
    QCOMPARE(w.prompts.texts(PromptRecord::Confirm), QStringList{kQuitQuestion});
    QVERIFY(w.form->isVisible());
    // Saving clears the flag: then the window closes without a question.
    w.form->Save1Click();
    QCOMPARE(fileBytes(doc), currentBytes(w));
    w.prompts.clear();
    w.form->close();
    QVERIFY(w.prompts.records.isEmpty());
    QVERIFY(!w.form->isVisible());
}

void DocumentTest::exitButton_data()
{
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("saved");

    // The queued Yes must not lead to a save here, because without changes the question is not
    // asked at all.
    QTest::newRow("unchanged: nothing") << true << false << true << false;
    QTest::newRow("changed, No: nothing") << true << true << false << false;
    QTest::newRow("changed, Yes: saves") << true << true << true << true;
    QTest::newRow("changed, Yes, no file: asks for a name") << false << true << true << true;
}

void DocumentTest::exitButton()
{
    QFETCH(bool, hasFile);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(bool, saved);

    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    const QByteArray original = fileBytes(doc);
    Windows w(hasFile ? doc : QString());
    w.showAndWait();
    w.spoken(1);
    if (changed)
        touch(w);
    else
        w.form->document().setChanged(false);
    w.prompts.clear();
    w.prompts.confirmAnswers = {answer};
    const QString named = folders.file(QStringLiteral("named.dlg"));
    // Queued in every row, though only the row without a file may use it. If a document with a
    // path asked for a name, the contents would go to named.dlg and the comparison with doc.dlg
    // would fail.
    w.prompts.fileAnswers = {named};
    QTest::mouseClick(w.form->SpeedButton5, Qt::LeftButton);

    QCOMPARE(w.prompts.texts(PromptRecord::Confirm), changed ? QStringList{kSaveQuestion} : QStringList{});
    QVERIFY(w.form->isVisible());  // the button never closes the window
    const QString target = hasFile ? doc : named;
    // Only a save clears the flag: changed and not saved must leave it set, and every other row
    // must end with it clear.
    QCOMPARE(w.form->document().changed(), changed && !saved);
    if (saved) {
        QCOMPARE(fileBytes(target), currentBytes(w));
        QCOMPARE(w.form->windowTitle(), caption(target));
    } else {
        QCOMPARE(fileBytes(doc), original);
    }
}

// ------------------------------------------------------------------ configuration file

void DocumentTest::configFileChosenTwice()
{
    Folders folders;
    const QString first = folders.file(QStringLiteral("first.ini"));
    const QString second = folders.file(QStringLiteral("second.ini"));
    Windows w;
    w.spoken(2);
    w.form->document().setChanged(false);
    // Two answers serve three calls: the menu action takes the first, the direct call takes the
    // second, and the last call finds none.
    w.prompts.fileAnswers = {first, second};
    w.form->Edit4->trigger();
    w.form->Edit4Click();
    w.form->Edit4Click();  // cancelled: stays
    const std::string config = "Config = " + second.toStdString();
    // "Root\n" is 5 characters, the indentation 2 and the closing line break 1, which gives 5 +
    // size + 3. Comparing just this much pins the configuration as the first child of the root and
    // leaves out the dialogs that follow.
    QCOMPARE(dump(w.tree()).substr(0, 5 + config.size() + 3), "Root\n  " + config + "\n");
    // The second choice replaces the node of the first one instead of adding another.
    QCOMPARE(w.tree().firstTopLevel()->childCount(), 1);
    QCOMPARE(w.tree().nodeAt(1)->text(), config);
    // The root and the two dialogs made by spoken(2) give three top-level nodes.
    QCOMPARE(w.tree().topLevelCount(), 3);  // the dialogs stay
    QVERIFY(w.form->document().changed());  // the link to the configuration is saved with the conversation
    QVERIFY(allExpanded(*w.form));
    const QString configs = ui::programFolder() + QStringLiteral("Configs") + QDir::separator();
    QCOMPARE(w.form->configFolder(), configs);
    for (const PromptRecord& r : w.prompts.records) {
        QCOMPARE(r.kind, PromptRecord::OpenFile);
        // All three dialogs start in Configs under the program folder, even after a file from
        // another folder was chosen.
        QCOMPARE(r.extra, (QStringList{QStringLiteral("*.ini (*.ini)"), configs}));
    }
    QCOMPARE(w.prompts.records.size(), 3);
}

void DocumentTest::doubleClickStartsThePanelDesigner_data()
{
    QTest::addColumn<QString>("selected");  // "config", "dialog", "text", "none"
    QTest::addColumn<bool>("configExists");
    QTest::addColumn<bool>("designerExists");
    QTest::addColumn<bool>("starts");

    // A start needs the configuration node selected, its file present and the designer present.
    // Each row below takes one of these away.
    QTest::newRow("configuration node") << "config" << true << true << true;
    QTest::newRow("configuration file missing") << "config" << false << true << false;
    QTest::newRow("panel designer missing") << "config" << true << false << false;
    QTest::newRow("dialog node") << "dialog" << true << true << false;
    QTest::newRow("text node") << "text" << true << true << false;
    QTest::newRow("no node selected") << "none" << true << true << false;
}

void DocumentTest::doubleClickStartsThePanelDesigner()
{
    QFETCH(QString, selected);
    QFETCH(bool, configExists);
    QFETCH(bool, designerExists);
    QFETCH(bool, starts);

    Folders folders;
    // A name with blanks and marks: it reaches the designer as one argument, unchanged.
#ifdef Q_OS_WIN
    const QString config = folders.file(QStringLiteral("my panel & co.ini"));
#else
    // Quotation marks are allowed in file names here but not on Windows, which is why the two
    // names differ.
    const QString config = folders.file(QStringLiteral("my \"panel\" & co.ini"));
#endif
    if (configExists) {
        // Opening for writing is enough to create an empty file. The test needs the file to exist,
        // not to have contents.
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString designer = ui::programPath(ui::executableName(QStringLiteral("Vistrel")));
    if (designerExists) {
        // The start of the program is only recorded by the prompts, so an empty file can stand in
        // its place.
        QFile f(designer);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Windows w;
    w.spoken(1);
    w.prompts.fileAnswers = {config};
    w.form->Edit4Click();
    w.prompts.clear();
    if (selected == QLatin1String("config"))
        w.form->selectNode(w.tree().nodeAt(1));
    else if (selected == QLatin1String("dialog"))
        w.select("Dialog1");
    else if (selected == QLatin1String("text"))
        w.select("Text = t1");
    else
        w.form->treeView()->setCurrentIndex(QModelIndex());
    // Confirms that the row set up the selection it names; the invalid index used for "none" must
    // really leave no node selected.
    QCOMPARE(w.form->selectedNode() != nullptr, selected != QLatin1String("none"));
    const std::string before = dump(w.tree());

    w.form->TreeView1DblClick();

    if (starts) {
        QCOMPARE(w.prompts.records.size(), 1);
        QCOMPARE(w.prompts.records.at(0).kind, PromptRecord::StartProgram);
        QCOMPARE(w.prompts.records.at(0).text, designer);
        QCOMPARE(w.prompts.records.at(0).extra, QStringList{config});
    } else {
        QCOMPARE(w.prompts.records.size(), 0);
    }
    // A double click may start the designer or do nothing, but it must not edit the conversation.
    QCOMPARE(dump(w.tree()), before);
}

void DocumentTest::doubleClickWithTheMouse_data()
{
    QTest::addColumn<QString>("selected");  // the node clicked first
    QTest::addColumn<QString>("where");     // where the double click lands
    QTest::addColumn<bool>("starts");
    QTest::newRow("on the configuration node") << "config" << "node" << true;
    // The selection decides and not the place of the pointer, so a double click in the empty space
    // still starts the designer for the selected configuration.
    QTest::newRow("below the last node, configuration selected") << "config" << "below" << true;
    QTest::newRow("below the last node, a dialog selected") << "Dialog1" << "below" << false;
    QTest::newRow("on a dialog") << "Dialog1" << "node" << false;
}

void DocumentTest::doubleClickWithTheMouse()
{
    QFETCH(QString, selected);
    QFETCH(QString, where);
    QFETCH(bool, starts);
    Folders folders;
    const QString config = folders.file(QStringLiteral("panel.ini"));
    // These temporary QFile objects create the two empty files that a start depends on: the
    // configuration, and the designer in the program folder.
    QFile(config).open(QIODevice::WriteOnly);
    QFile(ui::programPath(ui::executableName(QStringLiteral("Vistrel")))).open(QIODevice::WriteOnly);
    Windows w;
    w.spoken(1);
    w.showAndWait();
    w.prompts.fileAnswers = {config};
    w.form->Edit4->trigger();
    w.prompts.clear();
    const core::DialogNode* node = selected == QLatin1String("config") ? w.tree().nodeAt(1) : w.find(selected.toStdString());
    const QModelIndex index = w.form->document().model()->indexOf(node);
    // The click goes to the viewport because visualRect gives viewport coordinates; sent to the
    // tree view itself, the point could be off by the frame or the header.
    QTest::mouseClick(w.form->treeView()->viewport(), Qt::LeftButton, {}, w.form->treeView()->visualRect(index).center());
    QCOMPARE(w.form->selectedNode(), node);
    QPoint at = w.form->treeView()->visualRect(index).center();
    if (where == QLatin1String("below")) {
        // count() - 1 is the last node of the tree, and 40 pixels under its lower edge should be
        // empty space. The two checks that follow make sure that the point is still inside the
        // viewport and hits no node.
        const QRect last = w.form->treeView()->visualRect(w.form->document().model()->indexOf(w.tree().nodeAt(w.tree().count() - 1)));
        at = QPoint(last.center().x(), last.bottom() + 40);
        QVERIFY(at.y() < w.form->treeView()->viewport()->height());
        QVERIFY(!w.form->treeView()->indexAt(at).isValid());
    }
    QTest::mouseDClick(w.form->treeView()->viewport(), Qt::LeftButton, {}, at);
    // The double click must leave the selection alone, also in the empty space; otherwise the
    // designer would have no node to start from.
    QCOMPARE(w.form->selectedNode(), node);
    QCOMPARE(w.prompts.texts(PromptRecord::StartProgram).size(), starts ? 1 : 0);
    if (starts)
        QCOMPARE(w.prompts.records.constLast().extra, QStringList{config});
}

void DocumentTest::conversationDialogsStartAtTheDocument()
{
#ifdef Q_OS_WIN
    // The user's Documents folder, a known folder of the system that a test cannot move.
    const QString documents = convoria::ConversationDocument::documentsFolder();
    QVERIFY2(QFileInfo(documents).isDir(), qPrintable(documents));
#else
    // The user's documents folder, as the desktop names it.
    QTemporaryDir home;
    const QString documents = QDir(home.path()).filePath(QStringLiteral("My Documents"));
    QVERIFY(QDir().mkpath(documents));
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // qgetenv gives a null array for a variable that was not set, and an empty one for a variable
    // set to nothing. The guard keeps that difference when it restores the variable, and it also
    // runs when a failed check leaves the slot early.
    auto restore = qScopeGuard([&] {
        if (configHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
    });
    {
        // QStandardPaths takes the documents folder from this file in the folder named by
        // XDG_CONFIG_HOME. The inner block closes the file, so the line is on disk before the
        // folder is asked for.
        QFile dirs(QDir(home.path()).filePath(QStringLiteral("user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    }
    QCOMPARE(convoria::ConversationDocument::documentsFolder(), documents);
#endif

    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    Windows w;
    // Returns where the file dialogs started and then clears the records, so each check sees only
    // the dialogs opened since the previous one.
    const auto starts = [&w] {
        QStringList out;
        for (const PromptRecord& r : w.prompts.records)
            if (r.kind == PromptRecord::OpenFile || r.kind == PromptRecord::SaveFile)
                out << r.extra.at(1);
        w.prompts.clear();
        return out;
    };
    // Without a document: the documents folder, also after the configuration dialog that
    // starts elsewhere.
    w.form->Edit4Click();
    QCOMPARE(starts(), QStringList{w.form->configFolder()});
    w.form->Open1Click();
    w.form->Save1Click();
    // Open and Save were both cancelled, and both must start in the documents folder.
    QCOMPARE(starts(), (QStringList{documents, documents}));
    // With a document: its folder for Open, its file for Save As.
    w.prompts.fileAnswers = {doc};
    w.form->Open1Click();
    w.form->Open1Click();
    w.form->SaveAs1Click();
    // Of these three dialogs the first still starts in the documents folder, because no document
    // was open yet; it is answered with doc. The second Open then starts in doc's folder and is
    // cancelled, and Save As starts at doc itself.
    QCOMPARE(starts(), (QStringList{documents, QFileInfo(doc).absolutePath(), doc}));
    // After New the open dialog starts in the documents folder again.
    w.form->New1Click();
    w.form->Open1Click();
    QCOMPARE(starts(), QStringList{documents});
#ifndef Q_OS_WIN
    // A documents folder that does not exist gives the home folder.
    QVERIFY(QDir(documents).removeRecursively());
    QCOMPARE(convoria::ConversationDocument::documentsFolder(), QDir::homePath());
#endif
}

void DocumentTest::questionsThatDiscardWorkDefaultToNo()
{
    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "first");
    // Pairs each command with its question and default answer. The default is the answer that
    // keeps the work: No where going on would discard it, Yes where the question offers to save
    // it. A hasty Enter therefore loses nothing.
    const struct {
        const char* name;
        std::function<void(Windows&)> command;
        QString question;
        ui::Answer defaultAnswer;
    } cases[] = {
        {"Open", [&](Windows& w) { w.prompts.fileAnswers = {doc}; w.form->Open1Click(); }, kDiscardQuestion, ui::Answer::No},
        {"recent file", [](Windows& w) { w.form->N4Click(); }, kDiscardQuestion, ui::Answer::No},
        {"closing", [](Windows& w) { w.form->close(); }, kQuitQuestion, ui::Answer::No},
        {"New", [](Windows& w) { w.form->New1Click(); }, kSaveQuestion, ui::Answer::Yes},
        {"exit button", [](Windows& w) { w.form->SpeedButton5Click(); }, kSaveQuestion, ui::Answer::Yes},
    };
    for (const auto& c : cases) {
        // Starting with doc also puts it at the top of the recent list, so the recent file case
        // has an entry to open.
        Windows w(doc);
        w.showAndWait();
        w.spoken(1);
        QVERIFY(w.form->document().changed());
        w.prompts.clear();
        // Open brings its own file answer, because its question comes only after a file has been
        // chosen.
        c.command(w);
        QVERIFY2(!w.prompts.records.isEmpty(), c.name);
        const PromptRecord& question = w.prompts.records.constLast();  // answered No: nothing follows
        QCOMPARE(question.kind, PromptRecord::Confirm);
        QCOMPARE(question.caption, QStringLiteral("Confirm"));
        QCOMPARE(question.text, c.question);
        QVERIFY2(question.defaultAnswer == c.defaultAnswer, c.name);
    }
}

void DocumentTest::everyLoadClearsTheUpdateField_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("New") << "new";
    QTest::newRow("Open") << "open";
    QTest::newRow("recent file") << "recent";
}

void DocumentTest::everyLoadClearsTheUpdateField()
{
    QFETCH(QString, command);
    Folders folders;
    const QString first = folders.file(QStringLiteral("first.dlg"));
    const QString second = folders.file(QStringLiteral("second.dlg"));
    writeConversation(first, "first");
    writeConversation(second, "second");
    Windows w(first);
    w.showAndWait();
    // Puts second.dlg on top of the list, so N4Click opens it and not the document that is already
    // open.
    w.form->addToRecentMenu(second);
    // The author clicks a text node: its text stands in the update field.
    w.clickNode("Text = first");
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("Text = first"));
    w.form->document().setChanged(false);
    if (command == QLatin1String("new")) {
        w.form->New1Click();
    } else if (command == QLatin1String("open")) {
        w.prompts.fileAnswers = {second};
        w.form->Open1Click();
    } else {
        w.form->N4Click();
    }
    // The field must not keep the text of a node that no longer exists, since Update could then
    // write it into a node of the new document.
    QVERIFY(w.form->Edit1->text().isEmpty());
    // A text node of the new document selected by a command and Update: the field shows that
    // node, and the old text goes nowhere.
    w.form->Memo1->setPlainText(QStringLiteral("added"));
    // Adds a dialog with the text of the memo, which makes the "Text = added" node that is
    // selected next.
    w.form->SpeedButton7Click();
    w.select("Text = added");
    QCOMPARE(w.form->Edit1->text(), QStringLiteral("Text = added"));
    const std::string before = dump(w.tree());
    w.prompts.clear();
    // The field already shows the node's own text, so Update has nothing to change and nothing to
    // report.
    w.form->SpeedButton13Click();
    QVERIFY(w.prompts.records.isEmpty());
    QCOMPARE(dump(w.tree()), before);
}

// ------------------------------------------------------------------ recent files

void DocumentTest::recentListAtFirstStartAndAfterADeletion()
{
    Folders folders;
    {
        Windows w;
        QCOMPARE(w.form->recentPaths(), QStringList(5, QStringLiteral("empty")));
        for (QAction* a : {w.form->N4, w.form->empty1, w.form->empty2, w.form->empty3, w.form->empty4})
            QCOMPARE(a->text(), QStringLiteral("empty"));
        QVERIFY(w.prompts.records.isEmpty());
        // Starting without a list neither creates the file nor reports that it is missing.
        QVERIFY(!QFileInfo::exists(folders.recentFile()));
    }
    const QStringList files = writeConversations(folders, {"a.dlg", "b.dlg", "c.dlg"});
    // Line endings of every kind, a line naming no file, and more than five lines.
    const QByteArray list = files.at(0).toUtf8() + "\n" + files.at(1).toUtf8() + "\r" + "empty\r\n"
                            + folders.file("nothing.dlg").toUtf8() + "\r\n" + files.at(2).toUtf8() + "\r\n"
                            + files.at(0).toUtf8() + "\r\n";
    folders.writeRecent(list);
    // Deleted after its line was written, so the list now names two files that do not exist: b.dlg
    // and nothing.dlg.
    QFile::remove(files.at(1));
    Windows w;
    // Of the six lines, b.dlg and nothing.dlg drop out because the files are missing, the line
    // "empty" is no path, and the last line repeats a.dlg. That leaves a.dlg and c.dlg, filled up
    // to five entries.
    QCOMPARE(w.form->recentPaths(), (QStringList{files.at(0), files.at(2), "empty", "empty", "empty"}));
    QCOMPARE(folders.recentBytes(), list);  // not rewritten by reading
    QVERIFY(w.prompts.records.isEmpty());
    // c.dlg is listed already, so it keeps its second place, but adding it writes the file anew:
    // without the dropped lines, with CR LF line ends and five lines long.
    w.form->addToRecentMenu(files.at(2));
    QCOMPARE(folders.recentBytes(), recentLines({files.at(0), files.at(2), "empty", "empty", "empty"}));
}

void DocumentTest::recentListKeepsTheNewestFive()
{
    Folders folders;
    Windows w;
    QStringList files;
    for (int i = 1; i <= 6; ++i) {
        files << folders.file(QStringLiteral("f%1.dlg").arg(i));
        writeConversation(files.back(), "x");
        // Odd numbers are opened and even ones saved under a new name, so both ways into the list
        // are mixed. Save As also clears the flag again, so the next Open has no question to ask.
        if (i % 2) {
            w.prompts.fileAnswers = {files.back()};
            w.form->Open1Click();
        } else {
            w.spoken(1);
            w.prompts.fileAnswers = {files.back()};
            w.form->SaveAs1Click();
        }
    }
    // Six files go in, f1 to f6. With the newest on top the list reads f6, f5, f4, f3, f2, and f1
    // has dropped out.
    const QStringList newest{files.at(5), files.at(4), files.at(3), files.at(2), files.at(1)};
    QCOMPARE(w.form->recentPaths(), newest);
    QCOMPARE(folders.recentBytes(), recentLines(newest));
    QCOMPARE(folders.recentBytes().count("\r\n"), 5);
    QVERIFY(w.prompts.texts(PromptRecord::Error).isEmpty());
    // The next start shows the same list.
    Windows again;
    QCOMPARE(again.form->recentPaths(), newest);
}

void DocumentTest::recentListIgnoresLetterCase()
{
    Folders folders;
    const QStringList files = writeConversations(folders, {"e.dlg", "d.dlg", "talk3.dlg", "b.dlg", "a.dlg"});
    folders.writeRecent(recentLines(files));
    const QString upper = folders.file(QStringLiteral("TALK3.dlg"));
    // Where the file system tells letter case apart this is a second file; elsewhere it overwrites
    // talk3.dlg. Either way, opening this path must give the marker "upper".
    writeConversation(upper, "upper");
    Windows w;
    w.prompts.fileAnswers = {upper};
    w.form->Open1Click();
    QCOMPARE(marker(w), std::string("upper"));
    // TALK3.dlg counts as the listed talk3.dlg, so the entry keeps both its third place and its
    // old spelling.
    QCOMPARE(w.form->recentPaths(), files);
    QCOMPARE(folders.recentBytes(), recentLines(files));
    // Other characters count as they are.
    const QString other = folders.file(QStringLiteral("talk3.dlg.dlg"));
    writeConversation(other, "other");
    w.prompts.fileAnswers = {other};
    w.form->Open1Click();
    // This path only begins like a listed one, so it is a new entry and goes to the top.
    QCOMPARE(w.form->recentPaths().at(0), other);
}

void DocumentTest::openingFromTheListDoesNotMoveIt()
{
    Folders folders;
    const QStringList files = writeConversations(folders, {"a.dlg", "b.dlg", "c.dlg"});
    folders.writeRecent(recentLines(files));
    Windows w;
    QFile::remove(folders.recentFile());  // any rewrite would bring it back
    // The entries run N4, empty1, empty2 and so on, so this is the third one and belongs to
    // files.at(2).
    w.form->empty2->trigger();
    QCOMPARE(marker(w), std::string("c.dlg"));
    QCOMPARE(w.form->document().path(), files.at(2));
    QCOMPARE(w.form->windowTitle(), caption(files.at(2)));
    QVERIFY(!w.form->document().changed());
    QVERIFY(allExpanded(*w.form));
    QCOMPARE(w.form->recentPaths(), (QStringList{files.at(0), files.at(1), files.at(2), "empty", "empty"}));
    QVERIFY(!QFileInfo::exists(folders.recentFile()));
    QVERIFY(w.prompts.records.isEmpty());
}

void DocumentTest::recentEntries_data()
{
    // Counts the menu entries from the top, starting at 0, in the order of the entries array in
    // the test body.
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("error");  // start of the error text; empty: opens
    QTest::addColumn<bool>("opened");

    QTest::newRow("first entry") << 0 << false << false << QString() << true;
    QTest::newRow("changed, Yes") << 1 << true << true << QString() << true;
    QTest::newRow("changed, No") << 1 << true << false << QString() << false;
    // With changes present, the question comes before the failed load, so the edits must survive a
    // Yes that led nowhere.
    QTest::newRow("file deleted since") << 2 << true << true << "Cannot open file \"" << false;
    // An unused entry can still be triggered. Its text "empty" is then taken as a path and fails
    // like any other missing file.
    QTest::newRow("entry reading empty") << 3 << false << false << "Cannot open file \"empty\". " << false;
}

void DocumentTest::recentEntries()
{
    QFETCH(int, entry);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(QString, error);
    QFETCH(bool, opened);

    Folders folders;
    const QStringList files = writeConversations(folders, {"a.dlg", "b.dlg", "c.dlg"});
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "doc");
    folders.writeRecent(recentLines(files));
    Windows w;
    // With false the document stays out of the recent list. The rows rely on that: entries 0 to 2
    // must be a.dlg, b.dlg and c.dlg, and entry 3 must be unused.
    QVERIFY(w.form->openDocument(doc, false));
    // Removed only now that the window has read the list; at reading time a line that names no
    // file would have been dropped and the entry would not exist.
    QFile::remove(files.at(2));
    w.spoken(1);
    if (changed)
        touch(w);
    else
        w.form->document().setChanged(false);
    const std::string before = dump(w.tree());
    const QStringList list = w.form->recentPaths();
    const QByteArray listBytes = folders.recentBytes();
    w.prompts.clear();
    w.prompts.confirmAnswers = {answer};
    QAction* entries[] = {w.form->N4, w.form->empty1, w.form->empty2, w.form->empty3, w.form->empty4};
    entries[entry]->trigger();

    QCOMPARE(w.prompts.texts(PromptRecord::Confirm), changed ? QStringList{kDiscardQuestion} : QStringList{});
    const QStringList errors = w.prompts.texts(PromptRecord::Error);
    QCOMPARE(errors.size(), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty())
        QVERIFY2(errors.at(0).startsWith(error), qPrintable(errors.at(0)));
    if (opened) {
        QCOMPARE(w.form->document().path(), list.at(entry));
        QCOMPARE(marker(w), QFileInfo(list.at(entry)).fileName().toStdString());
        QVERIFY(!w.form->document().changed());
    } else {
        QCOMPARE(dump(w.tree()), before);
        QCOMPARE(w.form->document().path(), doc);
        QCOMPARE(w.form->windowTitle(), caption(doc));
        QCOMPARE(w.form->document().changed(), changed);
    }
    // Using an entry does not change the list, whether it opens or fails, so the entry of the
    // deleted file stays too.
    QCOMPARE(w.form->recentPaths(), list);
    QCOMPARE(folders.recentBytes(), listBytes);
}

void DocumentTest::pathWithAmpersandOpensFromTheList()
{
    Folders folders;
    const QString amp = folders.file(QStringLiteral("Tom & Jerry.dlg"));
    writeConversation(amp, "cartoon");
    Windows w;
    w.prompts.fileAnswers = {amp};
    w.form->Open1Click();
    // The menu shows one ampersand, the file holds the path itself.
    QCOMPARE(w.form->N4->text(), folders.file(QStringLiteral("Tom && Jerry.dlg")));
    QCOMPARE(folders.recentBytes(), recentLines({amp, "empty", "empty", "empty", "empty"}));
    // Unloads the conversation, so that its marker can only come back through the menu entry.
    w.form->New1Click();
    w.form->N4->trigger();
    QCOMPARE(marker(w), std::string("cartoon"));
    QCOMPARE(w.form->document().path(), amp);
    QVERIFY(w.prompts.texts(PromptRecord::Error).isEmpty());
    // A second window reads the list from disk, which shows that the path survives being written
    // and read.
    Windows again;
    QCOMPARE(again.form->recentPaths().at(0), amp);
}

void DocumentTest::unwritableRecentListEndsTheCommand()
{
    Folders folders;
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "doc");
    Windows w(doc);
    // Redirected only after the window has started, so the list was still read and written
    // normally. From here on Recent.txt cannot be created, because its folder does not exist.
    ui::setProgramFolder(folders.program.filePath(QStringLiteral("gone")));
    const QString listPath = ui::programPath(QStringLiteral("Recent.txt"));
    w.spoken(1);
    for (int command = 0; command < 2; ++command) {
        touch(w);
        w.prompts.clear();
        // Only Save As uses this answer; Save knows the path of doc and asks for none.
        w.prompts.fileAnswers = {folders.file(QStringLiteral("other.dlg"))};
        if (command == 0)
            w.form->Save1Click();
        else
            w.form->SaveAs1Click();
        const QString written = command == 0 ? doc : folders.file(QStringLiteral("other.dlg"));
        const QStringList errors = w.prompts.texts(PromptRecord::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.at(0).startsWith(QStringLiteral("Cannot create file \"") + listPath + QStringLiteral("\". ")),
                 qPrintable(errors.at(0)));
        // This fixes the order within a save: first the conversation, then the list, and the flag
        // last. A failing list therefore leaves the document marked as changed although its file
        // is up to date.
        QVERIFY(w.form->document().changed());  // the step after the list did not run
        QCOMPARE(fileBytes(written), currentBytes(w));  // the conversation itself was written
        // The list in memory takes the path before the file is written, so the menu shows the
        // entry in spite of the error.
        QCOMPARE(w.form->recentPaths().at(0), written);
    }
}

void DocumentTest::startUpArgumentIsAddedToTheList()
{
    Folders folders;
    const QString other = folders.file(QStringLiteral("other.dlg"));
    writeConversation(other, "other");
    folders.writeRecent(recentLines({other}));
    const QString doc = folders.file(QStringLiteral("doc.dlg"));
    writeConversation(doc, "doc");
    Windows w(doc);
    QCOMPARE(marker(w), std::string("doc"));
    // The list file held a single line. The start-up document goes above it, and the unused places
    // are filled with "empty".
    QCOMPARE(folders.recentBytes(), recentLines({doc, other, "empty", "empty", "empty"}));
    QCOMPARE(w.form->recentPaths().at(0), doc);
    QVERIFY(!w.form->document().changed());
}

// ------------------------------------------------------------------ the other windows

void DocumentTest::menuOpensTheOtherWindows()
{
    Folders folders;
    Windows w;
    w.showAndWait();
    const struct {
        QAction* action;
        const char* className;
    } entries[] = {
        {w.form->Options1, "convoria::TForm8"},
        {w.form->Open4, "convoria::TForm5"},
        {w.form->About1, "convoria::TAboutBox"},
    };
    for (const auto& entry : entries) {
        QString shown;
        // trigger() runs the dialog in an event loop of its own and returns only once it is
        // closed. The timer is therefore set beforehand: it fires inside that loop, notes the
        // class of the window and rejects it. Without the reject the test would hang.
        QTimer::singleShot(0, [&shown] {
            QWidget* modal = QApplication::activeModalWidget();
            shown = modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("<none>");
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        entry.action->trigger();
        QCOMPARE(shown, QString::fromLatin1(entry.className));
    }
    // Each window is made once and kept.
    QDialog* options = w.form->optionsWindow;
    QTimer::singleShot(0, [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->reject(); });
    w.form->Options1Click();
    QCOMPARE(w.form->optionsWindow, options);
}

void DocumentTest::menuShortcutsWorkInTextFields()
{
    Folders folders;
    Windows w;
    w.showAndWait();
    w.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
    // Text fields claim Ctrl+E as "end of line" with the X11 key scheme; this field claims
    // every control key, whatever the platform's scheme.
    struct GreedyField : QLineEdit {
        using QLineEdit::QLineEdit;
        bool event(QEvent* e) override
        {
            // Qt offers a key to the focused widget as ShortcutOverride first. A widget that
            // accepts the event gets the key as ordinary input and the menu shortcut does not
            // fire, so this field is the hardest case for the window.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            return QLineEdit::event(e);
        }
    };
    // The central widget owns the field and deletes it together with the window.
    auto* greedy = new GreedyField(w.form->centralWidget());
    greedy->show();
    // The update field takes the keyboard while a node it can change is selected.
    w.spoken(1);
    w.select("Text = t1");
    QWidget* fields[] = {greedy, w.form->Edit3, w.form->Memo1, w.form->Edit1, w.form->Edit5, w.form->Edit7};
    for (QWidget* field : fields) {
        field->setFocus();
        // A hidden or disabled field could not take the focus, and the keys sent to it would prove
        // nothing.
        QCOMPARE(QApplication::focusWidget(), field);
        w.prompts.clear();
        QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);  // Change config file
        QTest::keyClick(field, Qt::Key_O, Qt::ControlModifier);  // Open
        QCOMPARE(records(w.prompts), (QStringList{QStringLiteral("OpenFile"), QStringLiteral("OpenFile")}));
        // Both keys record an OpenFile prompt, so the kinds alone cannot tell them apart. The
        // filter shows that Ctrl+E came first and opened the configuration dialog.
        QCOMPARE(w.prompts.records.at(0).extra.at(0), QStringLiteral("*.ini (*.ini)"));
    }
    // Keys that are no menu shortcut still edit the field.
    w.form->Edit3->setText(QStringLiteral("abc"));
    w.form->Edit3->setFocus();
    QTest::keyClick(w.form->Edit3, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.form->Edit3, Qt::Key_X);
    // Ctrl+A selects "abc" and the typed x replaces it. If Ctrl+A had not reached the field, the
    // text would be "abcx".
    QCOMPARE(w.form->Edit3->text(), QStringLiteral("x"));
}

void DocumentTest::generateProjectUsesTheTreeInMemory()
{
    Folders folders;
    const QString doc = folders.file(QStringLiteral("talk.dlg"));
    // The marker on disk is one half of the comparison: the generated copy must carry the later
    // edits and not this version.
    writeConversation(doc, "on disk");
    // A program folder with the runtime files and a PanelConfig whose pictures exist.
    QDir program(folders.program.path());
    QVERIFY(program.mkpath(QStringLiteral("bin")) && program.mkpath(QStringLiteral("Projects")));
    QByteArray ini("[Appearance]\r\n");
    // Each key of the section gets a picture that exists, so that no missing file stops the
    // generation.
    for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
        const QString picture = folders.file(QString::fromLatin1(key) + QStringLiteral(".bmp"));
        QFile file(picture);
        file.open(QIODevice::WriteOnly);
        file.write("BM");
        file.close();
        ini += QByteArray(key) + "=" + picture.toUtf8() + "\r\n";
    }
    // Empty files will do for the runtime files, which only have to be found in the program
    // folder.
    for (const char* runtime : {"bin/Dialog.dll", "bin/PanelEvent.wdl"})
        QFile(program.filePath(QString::fromLatin1(runtime))).open(QIODevice::WriteOnly);
    const QString config = folders.file(QStringLiteral("panel.ini"));
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    Windows w(doc);
    w.prompts.fileAnswers = {config};
    w.form->Edit4Click();
    w.spoken(1);
    touch(w);
    // Taken after the configuration, the added dialog and the new selection, so it holds edits
    // that talk.dlg on disk does not have.
    const QByteArray inMemory = currentBytes(w);
    w.prompts.clear();
    // Answers the question for the project's name, which becomes the folder under Projects.
    w.prompts.inputAnswers = {QStringLiteral("proj")};
    w.form->SpeedButton6Click();
    QCOMPARE(w.prompts.texts(PromptRecord::Input).size(), 1);
    QCOMPARE(w.prompts.texts(PromptRecord::Message), QStringList{QStringLiteral("Project folder created successfully!")});
    const QString copy = ui::programPath(QStringLiteral("Projects/proj/talk.dlg"));
    // The copy takes its file name from the document but its contents from memory.
    QCOMPARE(fileBytes(copy), inMemory);
    // The document itself is untouched.
    QVERIFY(w.form->document().changed());
    QCOMPARE(w.form->document().path(), doc);
    // Generating must not save the document as a side effect, so the file on disk still lacks the
    // edits.
    QVERIFY(fileBytes(doc) != inMemory);
}

QTEST_MAIN(DocumentTest)
#include "DocumentTest.moc"
