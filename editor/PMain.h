// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of Convoria: the conversation tree and every command that edits it,
// the document menu and the project button.
#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/References.h"
#include "core/UndoHistory.h"

#include <QMainWindow>

#include <deque>
#include <unordered_set>
#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QSpacerItem;
class QTabWidget;
class QToolButton;
class QTreeWidget;

namespace convoria {

class DialogTreeModel;
enum class Picture;
class DialogTreeView;
class PlayWindow;
class ProblemsDock;
class SpinEdit;
class TForm2;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window hidden (FormCreate). commandLineFile is the program's first
    // argument: when it names an existing file, the file is opened.
    explicit TForm1(QWidget* parent = nullptr, const QString& commandLineFile = {});
    ~TForm1() override;

    // --- document state ---
    core::DialogTree& tree() { return tree_; }
    const core::DialogTree& tree() const { return tree_; }
    DialogTreeModel* model() const { return model_; }
    DialogTreeView* treeView() const { return TreeView1; }
    bool changed() const { return changed_; }
    void setChanged(bool on) { changed_ = on; }
    const QString& documentPath() const { return documentPath_; }
    std::int32_t searchPosition() const { return searchPosition_; }
    // "dialog" or "choice": what the placement dialog adds.
    const QString& addMode() const { return addMode_; }
    // The size of the tree display, written into saved conversations.
    core::TreeDisplaySize treeDisplaySize() const;

    // --- undo and redo ---
    core::UndoHistory& history() { return history_; }
    const core::UndoHistory& history() const { return history_; }
    // Shows in the Edit menu what undo and redo would do, greyed when nothing.
    void refreshUndoActions();
    // Whether the key of the undo or redo entry (action) pressed in widget belongs to the
    // widget: a text field with typing of its own to undo or redo keeps its own steps.
    bool textFieldTakesKey(QWidget* widget, const QAction* action, QKeyEvent* key);

    // --- windows created after this one ---
    void setPlacementDialog(TForm2* dialog) { placement_ = dialog; }
    TForm2* placementDialog() const { return placement_; }
    QDialog* fontWindow = nullptr;
    QDialog* aboutWindow = nullptr;
    QDialog* optionsWindow = nullptr;

    // --- the tree ---
    core::DialogNode* selectedNode() const;
    // Selects a node as the tree's own selection would (the selection event runs).
    void selectNode(const core::DialogNode* node);
    // Expands every node of the tree.
    void expandAllNodes();

    // addDialog / addChoice: add a spoken dialog / a decision built from the window's
    // inputs, as the last sibling of sibling, else as the last child of intoParent, else as
    // the last top-level node. Return the new dialog, or null when nothing was added.
    core::DialogNode* addDialog(core::DialogNode* sibling, core::DialogNode* intoParent = nullptr);
    core::DialogNode* addChoice(core::DialogNode* sibling, core::DialogNode* intoParent = nullptr);

    // --- keeping references on their dialogs ---
    // Before a change that renumbers dialogs: notes what every goto and delete node names,
    // when the Program Options ask for it (otherwise the keeper does nothing).
    core::ReferenceKeeper keepReferences();
    // After the change, in the same command: rewrites the numbers of references whose dialog
    // moved; references whose dialog was deleted stay and show as problems.
    void finishKeeping(core::ReferenceKeeper& keeper);

    // The problems panel, created by the first Check conversation (null before).
    ProblemsDock* problemsDock() const { return problemsDock_; }
    // The play window, created by the first Play conversation (null before).
    PlayWindow* playWindow() const { return playWindow_; }

    // --- document (bodies in PMainDocument.cpp) ---
    // The open sequence: load path, caption, document path, expand, placement list,
    // changed flag cleared. addToRecent: also add the path to the recent list.
    // Returns false when the load failed (the error box has been shown).
    bool openDocument(const QString& path, bool addToRecent);
    // "Convoria" without a file, otherwise "Convoria [path]".
    void updateCaption();
    // The recent-file list of the File menu: the five entries N4, empty1..empty4 hold it.
    // ReadRecent fills them from "Recent.txt" in the program folder. addToRecentMenu puts a
    // path on top (a listed path keeps its place) and rewrites "Recent.txt"; it throws
    // core::Failure when that file cannot be written (the entries are changed by then).
    void ReadRecent();
    void addToRecentMenu(const QString& path);
    // The paths (or "empty") of the five entries, top first.
    QStringList recentPaths() const;
    // The folder the configuration-file dialog starts in.
    const QString& configFolder() const { return configFolder_; }
    // Where the conversation file dialogs start: the open dialog in the open document's
    // folder, the save dialog at the open document's file (else at the name it chose last);
    // without either, in the user's documents folder.
    QString openDialogFolder() const;
    QString saveDialogStart() const;
    static QString documentsFolder();

public slots:
    // Editing (PMain.cpp).
    void TreeView1Changing();
    void TreeView1Click();
    void TreeView1KeyUp();
    void TreeView1DragDrop(const QModelIndex& target);
    void SpeedButton7Click();   // Add dialog
    void SpeedButton11Click();  // Add decision
    void SpeedButton8Click();   // Add choice
    void Edit5KeyUp();          // Enter released in the choice text
    void SpeedButton9Click();   // Remove choice
    void SpeedButton10Click();  // Clear choices
    void SpeedButton1Click();   // Add variable operation
    void SpeedButton2Click();   // Add function call
    void SpeedButton3Click();   // Add goto
    void SpeedButton4Click();   // Add delete
    void SpinEdit3Change();
    void SpeedButton13Click();  // Update selected
    void SpeedButton14Click();  // Delete selected
    void SpeedButton12Click();  // Search
    void Edit3KeyPress();       // Enter typed in the search text
    void Edit3Change();

    // Documents, options, tools (PMainDocument.cpp).
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void Exit1Click();
    void SpeedButton5Click();   // exit button
    void SpeedButton6Click();   // Generate Project
    void Edit4Click();          // Change config file
    void TreeView1DblClick();
    void N4Click();
    void empty1Click();
    void empty2Click();
    void empty3Click();
    void empty4Click();
    void Options1Click();       // Program Options
    void Open4Click();          // Font generator
    void CheckConversation1Click();  // Check conversation: the problems panel
    // Selects the node at a tree index as the author's selection would.
    void showProblemNode(int treeIndex);
    void PlayConversation1Click();  // Play conversation: from Dialog1
    void PlayFromSelected1Click();  // Play from the selected dialog
    void About1Click();

    // Undo and redo (PMainUndo.cpp).
    void Undo1Click();
    void Redo1Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void buildMenu();
    void fitTreeDisplay();
    void FormCreate(const QString& commandLineFile);
    // FormClose: whether the window may close.
    bool FormClose();
    void preparePlacement();
    // Shows the selected node's text in the update field (empty without a selected node).
    void fillUpdateField();
    void selectedTextChanged(const QModelIndex& first, const QModelIndex& last);
    void deleteSelected();
    void searchStep();
    QToolButton* pictureButton(const QString& name, const QString& hint, Picture picture);
    // Document helpers (PMainDocument.cpp).
    void connectDocument();
    QList<QAction*> recentEntries() const;
    void openRecentEntry(QAction* entry);
    QString askSaveName();
    // Asks for a file name when the document has none; false when the author cancelled.
    bool ensureDocumentPath();
    // When the save would cut texts or replace characters, asks once whether to save
    // anyway; true when nothing is lost or the author said Yes.
    bool confirmTextChanges();
    void saveTree(const QString& path);
    void saveAndRemember(const QString& path);
    void resetDocument();
    // Undo or redo one step and show the node it acted on (PMainUndo.cpp).
    void stepThroughHistory(bool forward);
    // Opens the play window and plays from the dialog that holds from (null: Dialog1).
    void openPlay(const core::DialogNode* from);
    void connectHistory();
    // Keeps the marks of the state a stored step left (stepsBefore: steps that stood before
    // it; keptBefore: steps the history held before it).
    void keepMarksOfStep(std::size_t stepsBefore, std::size_t keptBefore);
    // The history starts afresh: the present marks are those of its only state.
    void restartMarks();

    friend class EditStep;

    core::DialogTree tree_;
    core::UndoHistory history_{tree_};
    DialogTreeModel* model_ = nullptr;
    TForm2* placement_ = nullptr;
    bool changed_ = false;
    QString documentPath_;
    QString addMode_;
    QString configFolder_;
    QString saveDialogName_;  // the save dialog's name, chosen last
    std::int32_t searchPosition_ = -1;
    int quietSelection_ = 0;  // >0 while the selection changes as a side effect of an edit
    // The deleted-target marks of every state the history can return to: entry i belongs
    // to the tree with the first i steps standing.
    std::deque<std::unordered_set<const core::DialogNode*>> marksOfStates_;
    ProblemsDock* problemsDock_ = nullptr;
    bool panelsRestored_ = false;  // the remembered places of the panels were read
    PlayWindow* playWindow_ = nullptr;
    QSpacerItem* treeFoot_ = nullptr;  // room below the update field

public:
    // Controls, named as in the layout.
    DialogTreeView* TreeView1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton13 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QToolButton* SpeedButton7 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QToolButton* SpeedButton8 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QToolButton* SpeedButton10 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QToolButton* SpeedButton11 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    SpinEdit* SpinEdit2 = nullptr;
    SpinEdit* SpinEdit3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QToolButton* SpeedButton12 = nullptr;
    QToolButton* SpeedButton14 = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QToolButton* SpeedButton5 = nullptr;

    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QMenu* OpenRecent1 = nullptr;
    QAction* N4 = nullptr;
    QAction* empty1 = nullptr;
    QAction* empty2 = nullptr;
    QAction* empty3 = nullptr;
    QAction* empty4 = nullptr;
    QAction* Save1 = nullptr;
    QAction* SaveAs1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Edit4 = nullptr;
    QAction* Options1 = nullptr;
    QAction* Open4 = nullptr;
    QAction* CheckConversation1 = nullptr;
    QAction* PlayConversation1 = nullptr;
    QAction* PlayFromSelected1 = nullptr;
    QAction* About1 = nullptr;
};

// While it lives, moves of the tree's selection are side effects of an edit, not the
// author's choice (the window's selection event ignores them).
class QuietSelection {
public:
    explicit QuietSelection(int& depth) : depth_(depth) { ++depth_; }
    ~QuietSelection() { --depth_; }
    QuietSelection(const QuietSelection&) = delete;
    QuietSelection& operator=(const QuietSelection&) = delete;

private:
    int& depth_;
};

// Records every change the tree makes while it lives as one undo step named name; an
// EditStep inside another joins it. A step that changed nothing is not kept.
class EditStep {
public:
    EditStep(TForm1& form, const QString& name);
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;
    // The node the step acts on, and the one to show when that is gone after undo or redo.
    void setSubject(core::DialogNode* node, core::DialogNode* alternate = nullptr);
    // "verb text", the node text shortened to fit a menu.
    static QString name(const QString& verb, std::string_view text);

private:
    TForm1& form_;
};

} // namespace convoria
