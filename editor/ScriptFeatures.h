// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window gains for writing a conversation as a script: the View menu with the
// node view and the script view, the decision commands (a choice added, removed, moved),
// the lists of dialogs by their words beside the goto and delete numbers, the warning about
// references that a renumbering sent elsewhere (after Check conversation), the names used in
// the conversation offered in Var name and Function name, and a new dialog scrolled into view.
// Everything here works through the window's public controls and the document.
#include <QObject>

class QAction;
class QComboBox;

namespace core {
class DialogNode;
}

namespace convoria {

class ReferenceMemory;
class ScriptView;
class TForm1;

class ScriptFeatures : public QObject {
    Q_OBJECT
public:
    explicit ScriptFeatures(TForm1& form);

    ScriptView* scriptView() const { return view_; }
    ReferenceMemory* references() const { return memory_; }
    // The features of a window (null when it has none).
    static ScriptFeatures* of(const TForm1& form);

    QAction* NodeView1 = nullptr;
    QAction* ScriptView1 = nullptr;
    QAction* AddChoice1 = nullptr;
    QAction* RemoveChoice1 = nullptr;
    QAction* MoveChoiceUp1 = nullptr;
    QAction* MoveChoiceDown1 = nullptr;
    QComboBox* GotoList = nullptr;
    QComboBox* DeleteList = nullptr;

    // View › Node view / Script view.
    void showScript(bool on);
    // The decision commands, on the selected node.
    void addChoice();
    void removeChoice();
    void moveChoice(bool up);
    // The references that lead elsewhere now, each asked about (after Check conversation).
    void askAboutDrifts();

private:
    void buildViewMenu();
    void buildDecisionCommands();
    void buildReferenceLists();
    void offerUsedNames();
    void followSelection();
    void scrollToNewDialogs();
    void readingOrder();
    QComboBox* dialogList(QComboBox*& list, QWidget* page, const char* name, class SpinEdit* number);

    TForm1& form_;
    ScriptView* view_ = nullptr;
    ReferenceMemory* memory_ = nullptr;
    bool following_ = false;
    int generation_ = 1;  // counts the changes of the tree, for the lists of dialogs
};

} // namespace convoria
