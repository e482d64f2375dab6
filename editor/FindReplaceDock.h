// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The find and replace panel (Edit > "Find and replace…"): every hit of the search in the
// conversation at once, with its dialog, node and text (the hit marked). Activating a hit asks
// for its node to be selected; "Replace" changes the selected hit, "Replace all" every hit
// listed, as one undo step. A replacement that the file would cut or change is named first,
// as a save does. The list follows every change of the tree.
#include "editor/FindReplace.h"

#include <QDockWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeView;

namespace convoria {

class ConversationDocument;
class DialogTreeModel;
class HitListModel;

class FindReplaceDock : public QDockWidget {
    Q_OBJECT
public:
    explicit FindReplaceDock(ConversationDocument& document, QWidget* parent = nullptr);

    FindOptions options() const;
    const std::vector<FindHit>& hits() const;
    // Searches now and shows the hits.
    void refresh();
    // The buttons' commands; false when nothing changed (no hit, or the author said no).
    bool replaceSelected();
    bool replaceAll();
    QSize sizeHint() const override;

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* RegexBox = nullptr;      // "Regular expression"
    QCheckBox* CaseBox = nullptr;       // "Match case"
    QCheckBox* WholeWordsBox = nullptr; // "Whole words"
    QComboBox* ScopeBox = nullptr;      // "Spoken texts", "Choice texts", "Actions", "All nodes"
    QLabel* HitSummary = nullptr;       // "3 hits:" / "No hits." / what is wrong with the expression
    QTreeView* HitList = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;

signals:
    // The author activated the hit in the node at this tree index.
    void hitActivated(int treeIndex);

private:
    void scheduleRefresh();
    bool replace(const std::vector<FindHit>& hits, const QString& name);

    ConversationDocument& document_;
    DialogTreeModel* tree_;
    HitListModel* list_;
    QTimer* pending_;
};

} // namespace convoria
