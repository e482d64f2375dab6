// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The problems panel of the main window ("Check conversation"): one row per problem that the
// check of the whole conversation finds, with its node. Activating a row asks for that node
// to be selected. While the panel is open it checks again after every change of the tree.
// Nothing in it changes the tree.
#include "core/ConversationCheck.h"
#include "render/PanelFit.h"
#include "render/PanelLook.h"

#include <QDateTime>
#include <QDockWidget>

#include <memory>

class QLabel;
class QMenu;
class QTimer;
class QTreeView;

namespace convoria {

class ConversationDocument;
class DialogTreeModel;
class ProblemListModel;

// A check of its own kind added to the panel's (spelling): its problems join the list, a row of
// its kind may say more after the message and offer commands in the row's context menu.
class ProblemsExtension {
public:
    virtual ~ProblemsExtension() = default;
    // The problems of the conversation check with this check's merged in, in tree order.
    virtual std::vector<core::Problem> check(std::vector<core::Problem> problems) = 0;
    // Shown after the message of row (e.g. the suggestions of a misspelt word); empty for none.
    virtual QString detail(int row) = 0;
    // Adds the commands of row to menu (nothing when the row is not of this check's kind).
    virtual void addCommands(QMenu& menu, int row) = 0;
};

class ProblemsDock : public QDockWidget {
    Q_OBJECT
public:
    // Checks the document's conversation (its file's name goes into the game script).
    explicit ProblemsDock(ConversationDocument& document, QWidget* parent = nullptr);

    // Checks the conversation now and shows the result. rereadPanel: read the PanelConfig and
    // the pictures and fonts it names afresh (otherwise only when its file changed).
    void refresh(bool rereadPanel = false);
    const std::vector<core::Problem>& problems() const;
    // Adds a check of its own kind (not owned; it outlives the panel).
    void addExtension(ProblemsExtension* extension);
    QSize sizeHint() const override;

    QLabel* Summary = nullptr;        // "3 problems" / "No problems found."
    QLabel* FitNote = nullptr;        // why lines are not measured, faces measured in place of others
    QTreeView* ProblemList = nullptr;

signals:
    // The author activated the row of the problem at this tree index.
    void problemActivated(int treeIndex);

private:
    void scheduleRefresh();
    // The measure of the texts in the panel of the configuration node, or null.
    const core::PanelTextFit* panelFit(bool reread);

    ConversationDocument& document_;
    DialogTreeModel* tree_;
    ProblemListModel* list_;
    QTimer* pending_;
    render::PanelLook look_;
    std::unique_ptr<render::PanelFit> fit_;
    QString lookPath_;
    QDateTime lookStamp_;
    std::vector<ProblemsExtension*> extensions_;
};

} // namespace convoria
