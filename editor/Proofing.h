// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the main window offers for proofing the conversation: the spelling (marks in the tree,
// rows in the problems panel), the find and replace panel and the statistics window. The main
// window creates one and calls it from its menu entries.
#include <QObject>

class QMainWindow;

namespace convoria {

class ConversationDocument;
class DialogTreeView;
class DocumentSpelling;
class FindReplaceDock;
class ProblemsDock;
class SpellingProblems;
class StatisticsWindow;

class Proofing : public QObject {
    Q_OBJECT
public:
    Proofing(ConversationDocument& document, DialogTreeView* tree, QMainWindow* window);
    ~Proofing() override;

    DocumentSpelling& spelling() { return *spelling_; }
    SpellingProblems& spellingProblems() { return *problems_; }
    // Adds the spelling to the problems panel.
    void extendProblems(ProblemsDock* dock);
    // Edit > "Find and replace…": opens the panel (or brings it forward) with the search field
    // focused.
    void findAndReplace();
    FindReplaceDock* findReplaceDock() const { return findReplace_; }
    // Tools > "Statistics…".
    void statistics();
    StatisticsWindow* statisticsWindow() const { return statisticsWindow_; }

signals:
    // A hit of find and replace was activated: select the node at this tree index.
    void nodeActivated(int treeIndex);

private:
    ConversationDocument& document_;
    QMainWindow* window_;
    DocumentSpelling* spelling_;
    SpellingProblems* problems_;
    ProblemsDock* problemsDock_ = nullptr;
    FindReplaceDock* findReplace_ = nullptr;
    StatisticsWindow* statisticsWindow_ = nullptr;
};

} // namespace convoria
