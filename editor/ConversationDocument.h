// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The open conversation of Convoria, apart from any window: the tree with the model that
// shows it, the undo history, the file, the changed flag, the search position, what the
// placement dialog adds, the edit steps with the keeping of references, and the marks of
// references left on deleted dialogs for every state the history can return to.
//
// New, Open, Save, Save As and Generate are calls that return how they ended. Where a flow
// must ask the author (save unsaved work? a name for the file?), it asks DocumentQuestions,
// which the main window answers with its message boxes and a test answers from a script.
// Nothing here shows anything. Views hold a reference to the document and follow its model
// (the tree's changes) and its signals (file, history, a new tree).
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/ProjectGenerator.h"
#include "core/References.h"
#include "core/UndoHistory.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace convoria {

class DialogTreeModel;

// While it lives, a depth counter stands one higher: "inside" something that nests.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

// How a document command ended.
struct DocumentOutcome {
    enum class Result { Done, Cancelled, Failed };
    Result result = Result::Done;
    // Failed: the failure's message, for the error box. Done: a failure after the command's
    // own work was done (the recent list could not be written), else empty.
    QString message;

    bool done() const { return result == Result::Done; }
    bool cancelled() const { return result == Result::Cancelled; }
    bool failed() const { return result == Result::Failed; }
    static DocumentOutcome cancel() { return {Result::Cancelled, {}}; }
    static DocumentOutcome failure(const QString& message) { return {Result::Failed, message}; }
};

// The questions the document's commands ask the author.
class DocumentQuestions {
public:
    virtual ~DocumentQuestions() = default;
    // The document has unsaved changes: save them first? (New, the exit button.)
    virtual bool saveChanges() = 0;
    // The document has unsaved changes: open another file without saving them?
    virtual bool discardChanges() = 0;
    // The document has unsaved changes: close without saving them?
    virtual bool quitWithoutSaving() = 0;
    // Saving would cut or replace these texts: save anyway?
    virtual bool saveDespiteTextChanges(const core::SaveChanges& changes) = 0;
    // The name to save the document as, the dialog starting at start (a file or a folder);
    // empty when the author cancelled.
    virtual QString saveFileName(const QString& start) = 0;
};

class ConversationDocument : public QObject {
    Q_OBJECT
public:
    // A new document: the tree holds only the root. questions may be set later; a command
    // that must ask without them is cancelled.
    explicit ConversationDocument(DocumentQuestions* questions = nullptr, QObject* parent = nullptr);
    ~ConversationDocument() override;

    void setQuestions(DocumentQuestions* questions) { questions_ = questions; }
    // The size of the tree display, written into saved conversations (a default size without).
    void setDisplaySize(std::function<core::TreeDisplaySize()> size) { displaySize_ = std::move(size); }
    // Lists a file that was saved, or opened with listing asked for; may throw core::Failure.
    void setRecentList(std::function<void(const QString&)> add) { addToRecent_ = std::move(add); }

    // --- state ---
    core::DialogTree& tree() { return tree_; }
    const core::DialogTree& tree() const { return tree_; }
    // The tree as Qt's views see it; every view of the tree shares this one.
    DialogTreeModel* model() const { return model_; }
    core::UndoHistory& history() { return history_; }
    const core::UndoHistory& history() const { return history_; }
    // The file of the document; empty while it has none.
    const QString& path() const { return path_; }
    // Whether there is work that was not saved: every change of the tree sets it, and so do
    // the author's choice of a node and undo or redo.
    bool changed() const { return changed_; }
    void setChanged(bool on) { changed_ = on; }
    // Where the next search step starts (-1: at the top).
    std::int32_t searchPosition() const { return searchPosition_; }
    void setSearchPosition(std::int32_t position) { searchPosition_ = position; }
    // True while the document itself changes the tree (load, New, undo, redo): selection
    // changes then are no choice of the author.
    bool replacingTree() const { return replacing_ > 0; }

    // --- what the placement dialog adds ---
    // Adds at a place: as the last sibling of sibling, else as the last child of intoParent,
    // else as the last top-level node; returns the new dialog or null.
    using Adder = std::function<core::DialogNode*(core::DialogNode* sibling, core::DialogNode* intoParent)>;
    // mode: "dialog" or "choice".
    void setAddMode(const QString& mode, Adder add);
    const QString& addMode() const { return addMode_; }
    core::DialogNode* addPending(core::DialogNode* sibling, core::DialogNode* intoParent);

    // --- keeping references on their dialogs ---
    // Before a change that renumbers dialogs: notes what every goto and delete node names,
    // when the Program Options ask for it (otherwise the keeper does nothing).
    core::ReferenceKeeper keepReferences();
    // After the change, in the same command: rewrites the numbers of references whose dialog
    // moved (one announcement to the views); references whose dialog was deleted stay and
    // are marked.
    void finishKeeping(core::ReferenceKeeper& keeper);

    // --- undo and redo ---
    // One step back or forth; returns the node to show, or null (also when there was none).
    core::DialogNode* undo() { return step(false); }
    core::DialogNode* redo() { return step(true); }

    // --- document commands ---
    // New: offers to save unsaved work (asking a name when there is no file), then starts an
    // empty conversation. Failed when that save failed (nothing is reset).
    DocumentOutcome newDocument();
    // Opening a file over unsaved work: asks whether to go on without saving, then loads.
    DocumentOutcome open(const QString& path, bool listed);
    // Loads path without asking (the command line, or after the question). Failed: the
    // document is as it was. listed: the file goes onto the recent list.
    DocumentOutcome load(const QString& path, bool listed);
    // Save: into the document's file, asking a name when it has none.
    DocumentOutcome save();
    // Save As: asks a name (".dlg" added when it has another extension) and saves there.
    DocumentOutcome saveAs();
    // The exit button: offers to save unsaved work; Yes saves as save() does.
    DocumentOutcome offerSave();
    // Whether the document may be closed: no unsaved work, or the author lets it go.
    bool mayClose();
    // Generate Project into the program folder; the generator asks and tells through prompts.
    // Done when the project was made, Cancelled when the author or a check stopped it.
    DocumentOutcome generate(core::GeneratorPrompts& prompts, const QString& programFolder);

    // Where the file dialogs start: Open in the file's folder, Save at the file (else at the
    // name chosen last); without either, in the user's documents folder.
    QString openDialogFolder() const;
    QString saveDialogStart() const;
    static QString documentsFolder();

signals:
    // The document's file changed (its name, or none).
    void pathChanged();
    // The history changed: what undo and redo would do.
    void historyChanged();
    // A new or loaded tree replaced the previous one (the views drop what they held of it).
    void replaced();

private:
    friend class EditStep;
    void startTree();
    void reset();
    core::DialogNode* step(bool forward);
    bool confirmTextChanges();
    bool ensurePath();
    QString askSaveName();
    DocumentOutcome writeAndRemember(const QString& path);
    void restartMarks();
    // Keeps the marks of the state a stored step left (stepsBefore: steps that stood before
    // it; keptBefore: steps the history held before it).
    void keepMarksOfStep(std::size_t stepsBefore, std::size_t keptBefore);
    core::TreeDisplaySize displaySize() const;

    core::DialogTree tree_;
    core::UndoHistory history_{tree_};
    DialogTreeModel* model_ = nullptr;
    DocumentQuestions* questions_ = nullptr;
    std::function<core::TreeDisplaySize()> displaySize_;
    std::function<void(const QString&)> addToRecent_;
    QString path_;
    QString saveDialogName_;  // the save dialog's name, chosen last
    bool changed_ = false;
    std::int32_t searchPosition_ = -1;
    int replacing_ = 0;
    QString addMode_;
    Adder adder_;
    // The deleted-target marks of every state the history can return to: entry i belongs
    // to the tree with the first i steps standing.
    std::deque<std::unordered_set<const core::DialogNode*>> marksOfStates_;
};

// Records every change the tree makes while it lives as one undo step named name; an
// EditStep inside another joins it. A step that changed nothing is not kept.
class EditStep {
public:
    EditStep(ConversationDocument& document, const QString& name);
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;
    // The node the step acts on, and the one to show when that is gone after undo or redo.
    void setSubject(core::DialogNode* node, core::DialogNode* alternate = nullptr);
    // "verb text", the node text shortened to fit a menu.
    static QString name(const QString& verb, std::string_view text);

private:
    ConversationDocument& document_;
};

} // namespace convoria
