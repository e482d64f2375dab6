#pragma once
// The problems panel of the main window ("Check conversation"): one row per problem that the
// check of the whole conversation finds, with its node. Activating a row asks for that node
// to be selected. While the panel is open it checks again after every change of the tree.
// Nothing in it changes the tree.
#include "core/ConversationCheck.h"

#include <QDockWidget>

class QLabel;
class QTimer;
class QTreeView;

namespace convoria {

class DialogTreeModel;
class ProblemListModel;

class ProblemsDock : public QDockWidget {
    Q_OBJECT
public:
    ProblemsDock(DialogTreeModel* tree, QWidget* parent = nullptr);

    // Checks the conversation now and shows the result.
    void refresh();
    const std::vector<core::Problem>& problems() const;
    QSize sizeHint() const override;

    QLabel* Summary = nullptr;        // "3 problems" / "No problems found."
    QTreeView* ProblemList = nullptr;

signals:
    // The author activated the row of the problem at this tree index.
    void problemActivated(int treeIndex);

private:
    void scheduleRefresh();

    DialogTreeModel* tree_;
    ProblemListModel* list_;
    QTimer* pending_;
};

} // namespace convoria
