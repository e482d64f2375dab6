// SPDX-License-Identifier: GPL-3.0-or-later
// The document commands of the main window: opening and saving conversations, the recent
// list, the configuration file, the other windows and the project generator.
#include "editor/PMain.h"

#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/References.h"
#include "core/NodeGrammar.h"
#include "core/RecentFiles.h"
#include "editor/DialogTreeModel.h"
#include "editor/DialogTreeView.h"
#include "editor/GeneratorPrompts.h"
#include "editor/PAbout.h"
#include "editor/PFont.h"
#include "editor/POptions.h"
#include "editor/PPlace.h"
#include "editor/Proofing.h"
#include "editor/TextChangesQuestion.h"
#include "ui/ProgramFolder.h"
#include "ui/Prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>

namespace convoria {

namespace {

const QString kSaveQuestion =
    QStringLiteral("Dialog has been changed!\n\rDo you want to save your dialog file?");
const QString kDiscardQuestion =
    QStringLiteral("Dialog has been changed!\n\rDo you want to continue without saving?");
const QString kQuitQuestion = QStringLiteral("Dialog has been changed!\n\rDo you want to quit without saving?");

// The file dialogs' filters: conversations and panel configurations.
const QString kDialogFilter = QStringLiteral("*.dlg (*.dlg)");
const QString kConfigFilter = QStringLiteral("*.ini (*.ini)");

const QString kRecentFileName = QStringLiteral("Recent.txt");

// These two convert at the border to the core functions, which work on std::string. Both
// directions use UTF-8, so a path with non-ASCII letters comes back unchanged.
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString qt(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

void showError(QWidget* parent, const core::Failure& failure)
{
    ui::prompts().error(parent, QString::fromStdString(failure.what()));
}

} // namespace

// ------------------------------------------------------------------ open sequence, caption

bool TForm1::openDocument(const QString& path, bool addToRecent)
{
    // The outcome is read twice: report() looks at its message, while failed() alone decides what
    // the caller gets back.
    const DocumentOutcome outcome = document_->load(path, addToRecent);
    report(outcome);
    return !outcome.failed();
}

void TForm1::report(const DocumentOutcome& outcome)
{
    if (!outcome.message.isEmpty())
        ui::prompts().error(this, outcome.message);
}

// Runs from the document's replaced signal, connected in connectDocument, so the commands here
// need no call of their own to refresh these fields.
void TForm1::documentReplaced()
{
    // The update field held a text of the previous document.
    Edit1->clear();
    expandAllNodes();
}

// ------------------------------------------------------------------ the document's questions

bool TForm1::saveChanges() { return ui::prompts().confirm(this, kSaveQuestion); }

// Yes loses the unsaved edits here, so No is passed as the answer of a plain Enter; saveChanges,
// whose Yes keeps the work, leaves the prompt's default.
bool TForm1::discardChanges() { return ui::prompts().confirm(this, kDiscardQuestion, ui::Answer::No); }

bool TForm1::quitWithoutSaving() { return ui::prompts().confirm(this, kQuitQuestion, ui::Answer::No); }

QString TForm1::saveFileName(const QString& start)
{
    return ui::prompts().saveFileName(this, QStringLiteral("Save As"), start, kDialogFilter);
}

bool TForm1::saveDespiteTextChanges(const core::SaveChanges& changes)
{
    std::vector<TextChangeLine> listed;
    // Each entry's node is dereferenced for its text, so the nodes must still be in the tree while
    // the question is built. The total goes in separately as changes.count and is not taken from
    // the length of this list.
    for (const core::SaveChange& change : changes.first)
        listed.push_back({change.index, change.dialog, change.node->text(), change.shortened, change.replaced});
    const QString text = textChangesQuestion(changes.count, listed, QStringLiteral("Save anyway?"));
    // A reflexive Enter must not throw text away.
    return ui::prompts().confirm(this, text, ui::Answer::No);
}

namespace {

// Text fields claim some control keys for their own editing (Ctrl+E moves to the end of the
// line on X11), which would silence the menu shortcut of the same keys while a field of the
// main window has the focus. The menu keeps them, but for undo and redo in a field that has
// typing of its own to undo or redo.
class MenuShortcutGuard : public QObject {
public:
    explicit MenuShortcutGuard(TForm1* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it tries the shortcuts. A widget
        // that accepts it gets the key as ordinary typing and the shortcut does not fire.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sits on the application and sees the events of every window, so keys pressed
        // in dialogs and other top-level windows are let through here.
        if (!widget || widget->window() != window_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        // The actions are looked up at each key press, so entries added or given new shortcuts
        // later are covered without registering them.
        for (const QAction* action : window_->findChildren<QAction*>()) {
            // A disabled action would not fire, so its key is left to the field.
            if (!action->isEnabled())
                continue;
            for (const QKeySequence& shortcut : action->shortcuts()) {
                // Only a full match counts: a shortcut made of several key strokes does not claim
                // its first stroke.
                if (shortcut.matches(pressed) != QKeySequence::ExactMatch)
                    continue;
                // The field keeps this key. If the event was accepted, returning true stops it
                // with that mark set, so Qt delivers the key to the field; otherwise the event
                // goes on to the widget's own handling.
                if (window_->textFieldTakesKey(widget, action, key))
                    return key->isAccepted();
                // Ignored and filtered out together: the widget does not see the event and cannot
                // accept it, and Qt goes on to the shortcut. Ctrl+E in a text field thus reaches
                // the menu entry that has this shortcut.
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    TForm1* window_;
};

} // namespace

// Call once per window: a second call would double the connections and install a second key
// filter.
void TForm1::connectDocument()
{
    connect(document_.get(), &ConversationDocument::pathChanged, this, &TForm1::updateCaption);
    connect(document_.get(), &ConversationDocument::historyChanged, this, &TForm1::refreshUndoActions);
    connect(document_.get(), &ConversationDocument::replaced, this, &TForm1::documentReplaced);
    // DocumentQuestions is a private base, so this conversion of the window compiles only inside
    // the class.
    document_->setQuestions(this);
    document_->setDisplaySize([this] { return treeDisplaySize(); });
    // addToRecentMenu can throw core::Failure, which then passes through the document code that
    // called this function.
    document_->setRecentList([this](const QString& path) { addToRecentMenu(path); });
    // The window is the filter's parent, so the filter is deleted with it, and Qt drops a deleted
    // filter from the application by itself.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(new MenuShortcutGuard(this));
    // The signal reports later changes only; this call sets the first state of the undo and redo
    // entries.
    refreshUndoActions();
}

void TForm1::updateCaption()
{
    const QString& path = document_->path();
    setWindowTitle(path.isEmpty() ? QStringLiteral("Convoria") : QStringLiteral("Convoria [") + path + QLatin1Char(']'));
}

// ------------------------------------------------------------------ recent files

QList<QAction*> TForm1::recentEntries() const { return {N4, empty1, empty2, empty3, empty4}; }

QStringList TForm1::recentPaths() const
{
    QStringList paths;
    // Entry texts are written through recentMenuText, so they must pass through recentEntryPath
    // before they serve as paths.
    for (const QAction* entry : recentEntries())
        paths << qt(core::recentEntryPath(utf8(entry->text())));
    return paths;
}

void TForm1::ReadRecent()
{
    core::RecentFiles list;
    try {
        list.read(utf8(ui::programPath(kRecentFileName)));
    } catch (const core::Failure& failure) {
        showError(this, failure);
    }
    // Reached after a failed read too: the error has been shown, and the entries are filled with
    // whatever captions the list holds.
    const QList<QAction*> entries = recentEntries();
    for (int i = 0; i < entries.size(); ++i)
        entries[i]->setText(qt(core::recentMenuText(list.caption(static_cast<std::size_t>(i)))));
}

void TForm1::addToRecentMenu(const QString& path)
{
    const QList<QAction*> entries = recentEntries();
    core::RecentFiles list;
    // The list is rebuilt from the menu, not from the file, so the menu texts decide what is
    // written back; index 0 is N4, the top entry.
    for (int i = 0; i < entries.size(); ++i)
        list.setCaption(static_cast<std::size_t>(i), core::recentEntryPath(utf8(entries[i]->text())));
    auto show = [&] {
        for (int i = 0; i < entries.size(); ++i)
            entries[i]->setText(qt(core::recentMenuText(list.caption(static_cast<std::size_t>(i)))));
    };
    try {
        list.add(utf8(path), utf8(ui::programPath(kRecentFileName)));
    } catch (const core::Failure&) {
        // The menu must show the new order even when the file could not be written; the failure
        // then goes on to the caller.
        show();
        throw;
    }
    show();
}

void TForm1::openRecentEntry(QAction* entry)
{
    const QString path = qt(core::recentEntryPath(utf8(entry->text())));
    // The path comes from the list itself, so it is not added again.
    report(document_->open(path, false));
}

void TForm1::N4Click() { openRecentEntry(N4); }
void TForm1::empty1Click() { openRecentEntry(empty1); }
void TForm1::empty2Click() { openRecentEntry(empty2); }
void TForm1::empty3Click() { openRecentEntry(empty3); }
void TForm1::empty4Click() { openRecentEntry(empty4); }

// ------------------------------------------------------------------ document commands

void TForm1::New1Click() { report(document_->newDocument()); }

void TForm1::Open1Click()
{
    const QString chosen =
        ui::prompts().openFileName(this, QStringLiteral("Open"), document_->openDialogFolder(), kDialogFilter);
    if (chosen.isEmpty())
        return;
    // Native separators give the path the form the system shows: on Windows C:/talk/a.dlg becomes
    // C:\talk\a.dlg before the document gets it.
    report(document_->open(QDir::toNativeSeparators(chosen), true));
}

void TForm1::Save1Click() { report(document_->save()); }

void TForm1::SaveAs1Click() { report(document_->saveAs()); }

// close() sends a close event, so this entry takes the same way out as the window's close box.
void TForm1::Exit1Click() { close(); }

bool TForm1::FormClose() { return document_->mayClose(); }

// The exit button offers to save unsaved work; Yes saves as Save does. It does not close
// the window: File, Close (or the window's close box) ends the program.
void TForm1::SpeedButton5Click() { report(document_->offerSave()); }

// ------------------------------------------------------------------ configuration file

void TForm1::Edit4Click()
{
    const QString chosen = ui::prompts().openFileName(this, QStringLiteral("Open"), configFolder_, kConfigFilter);
    if (chosen.isEmpty())
        return;
    core::DialogTree& tree = document_->tree();
    core::DialogNode* root = tree.firstTopLevel();
    // Declared before the edit step and so destroyed after it: selection moves made while the step
    // ends still count as side effects. Both come after the cancel test, so a cancelled dialog
    // starts no step.
    QuietSelection quiet(quietSelection_);
    EditStep step(*document_, QStringLiteral("Change config file"));
    // Must be read before removeChildren, after which the old first child can no longer be reached
    // from the root.
    core::DialogNode* previous = root ? root->firstChild() : nullptr;
    tree.removeChildren(root);
    step.setSubject(tree.addChild(root, core::grammar::configText(utf8(QDir::toNativeSeparators(chosen)))), previous);
}

void TForm1::TreeView1DblClick()
{
    const core::DialogNode* node = selectedNode();
    if (!node)
        return;
    // The kind of node is not tested; the path found in its text decides. An empty one, or one
    // that names no existing file, ends the double-click without a message.
    const QString path = qt(core::grammar::configPath(node->text()));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString program = ui::siblingProgramPath(QStringLiteral("Vistrel"));
    if (!QFileInfo(program).isFile())
        return;
    ui::prompts().startProgram(program, {path});
}

// ------------------------------------------------------------------ other windows

void TForm1::SpeedButton6Click()
{
    // Lives on the stack for this one call, so generate() must not keep a reference to it.
    GeneratorPrompts prompts(this);
    report(document_->generate(prompts, ui::programFolder()));
}

void TForm1::Options1Click()
{
    if (!optionsWindow)
        optionsWindow = new TForm8(this);
    // Set at each opening, not just at creation. The cast is needed because optionsWindow is a
    // public plain QDialog pointer; a dialog of another type is simply shown without it.
    if (auto* options = qobject_cast<TForm8*>(optionsWindow))
        options->setSpelling(&proofing_->spelling());
    optionsWindow->exec();
}

void TForm1::Open4Click()
{
    // Created at the first use and kept, so a later opening shows the same dialog again; the main
    // window owns it as parent.
    if (!fontWindow)
        fontWindow = new TForm5(this);
    fontWindow->exec();
}

void TForm1::About1Click()
{
    if (!aboutWindow)
        aboutWindow = new TAboutBox(this);
    aboutWindow->exec();
}

} // namespace convoria
