// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window of Convoria: the conversation tree and every command that edits it,
// the document menu and the project button.
#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "editor/ConversationDocument.h"

#include <QMainWindow>

#include <memory>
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
class MapDock;
class PlayWindow;
class ProblemsDock;
class Proofing;
class SpinEdit;
class TForm2;

// The main window answers the document's questions with its message boxes.
class TForm1 : public QMainWindow, private DocumentQuestions {
    Q_OBJECT
public:
    // Creates the window hidden (FormCreate). commandLineFile is the program's first
    // argument: when it names an existing file, the file is opened.
    explicit TForm1(QWidget* parent = nullptr, const QString& commandLineFile = {});
    ~TForm1() override;

    // The open conversation: the tree, its history, its file and every state an edit touches.
    ConversationDocument& document() { return *document_; }
    const ConversationDocument& document() const { return *document_; }
    DialogTreeView* treeView() const { return TreeView1; }
    // The size of the tree display, written into saved conversations.
    core::TreeDisplaySize treeDisplaySize() const;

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

    // The problems panel, created by the first Check conversation (null before).
    ProblemsDock* problemsDock() const { return problemsDock_; }
    // The play window, created by the first Play conversation (null before).
    PlayWindow* playWindow() const { return playWindow_; }
    // The conversation map, created by the first Conversation map (null before; PMainMap.cpp).
    MapDock* mapDock() const { return mapDock_; }
    // Spelling, find and replace, statistics.
    Proofing* proofing() const { return proofing_; }

    // --- document (bodies in PMainDocument.cpp) ---
    // The open sequence: load path, caption, document path, expand, placement list,
    // changed flag cleared. addToRecent: also add the path to the recent list.
    // Returns false when the load failed (the error box has been shown).
    bool openDocument(const QString& path, bool addToRecent);
    // Shows how a document command ended: a failure in the error box.
    void report(const DocumentOutcome& outcome);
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
    void FindReplace1Click();       // Find and replace: the panel of every hit
    void Statistics1Click();        // Statistics of the conversation
    void About1Click();
    void ConversationMap1Click();  // Conversation map: the map beside the tree
    void ExportMap1Click();        // Export map: the map as SVG or PNG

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
    // The document's questions, asked in message boxes and the save dialog.
    bool saveChanges() override;
    bool discardChanges() override;
    bool quitWithoutSaving() override;
    bool saveDespiteTextChanges(const core::SaveChanges& changes) override;
    QString saveFileName(const QString& start) override;
    // Document helpers (PMainDocument.cpp).
    void connectDocument();
    // The document's tree was replaced (New, a load): the fields that showed the old one.
    void documentReplaced();
    QList<QAction*> recentEntries() const;
    void openRecentEntry(QAction* entry);
    // Undo or redo one step and show the node it acted on (PMainUndo.cpp).
    void stepThroughHistory(bool forward);
    // Opens the play window and plays from the dialog that holds from (null: Dialog1).
    void openPlay(const core::DialogNode* from);

    std::unique_ptr<ConversationDocument> document_;
    DialogTreeModel* model_ = nullptr;  // the document's
    TForm2* placement_ = nullptr;
    QString configFolder_;
    int quietSelection_ = 0;  // >0 while the selection changes as a side effect of an edit
    ProblemsDock* problemsDock_ = nullptr;
    Proofing* proofing_ = nullptr;
    bool panelsRestored_ = false;  // the remembered places of the panels were read
    PlayWindow* playWindow_ = nullptr;
    QSpacerItem* treeFoot_ = nullptr;  // room below the update field
    MapDock* mapDock_ = nullptr;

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
    QAction* FindReplace1 = nullptr;
    QAction* Statistics1 = nullptr;
    QAction* About1 = nullptr;
    QAction* ConversationMap1 = nullptr;
    QAction* ExportMap1 = nullptr;
};

// While it lives, moves of the tree's selection are side effects of an edit, not the
// author's choice (the window's selection event ignores them).
using QuietSelection = DepthGuard;

} // namespace convoria
