// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ProblemsDock.h"

#include "core/NodeGrammar.h"
#include "editor/ConversationDocument.h"
#include "editor/DialogTreeModel.h"
#include "ui/ProgramFolder.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>

#include <functional>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace convoria {

// The rows of the panel: node (tree index), dialog, problem.
class ProblemListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The whole list is swapped inside one model reset, so the view never asks for a row of the
    // old list. A reset also drops the view's current row; refresh() reads it beforehand and sets
    // it again.
    void setProblems(std::vector<core::Problem> problems)
    {
        beginResetModel();
        problems_ = std::move(problems);
        endResetModel();
    }
    const std::vector<core::Problem>& problems() const { return problems_; }
    // What extensions say after a row's message.
    std::function<QString(int row)> detail;

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children, so the tree view
        // gets 0 for them.
        return parent.isValid() ? 0 : static_cast<int>(problems_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Display, accessible text and tooltip share one text, so a message cut off by the column
        // can still be read in full in the tooltip.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
            return {};
        const core::Problem& p = problems_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case 0:
            return QString::number(p.index);
        case 1:
            // A problem whose dialog is 0 or less gets an empty cell; 3 gives "Dialog3".
            return p.dialog > 0 ? QStringLiteral("Dialog%1").arg(p.dialog) : QString();
        default: {
            const QString message = QString::fromStdString(p.message);
            // The detail is asked for on each request for the cell, not stored with the problem. A
            // message "M" with detail "a, b" reads "M (a, b)"; an empty detail adds no brackets.
            const QString more = detail ? detail(index.row()) : QString();
            return more.isEmpty() ? message : message + QStringLiteral(" (") + more + QLatin1Char(')');
        }
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        static const char* const names[] = {"Node", "Dialog", "Problem"};
        return section >= 0 && section < 3 ? QString::fromLatin1(names[section]) : QVariant();
    }

private:
    std::vector<core::Problem> problems_;
};

ProblemsDock::ProblemsDock(ConversationDocument& document, QWidget* parent)
    : QDockWidget(QStringLiteral("Problems"), parent), document_(document), tree_(document.model())
{
    // QMainWindow::saveState and restoreState know a dock by its object name, so changing it loses
    // the saved place of the panel.
    setObjectName(QStringLiteral("ProblemsDock"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    Summary = new QLabel(body);
    Summary->setObjectName(QStringLiteral("Summary"));
    list_ = new ProblemListModel(this);
    ProblemList = new QTreeView(body);
    ProblemList->setObjectName(QStringLiteral("ProblemList"));
    ProblemList->setAccessibleName(QStringLiteral("Problems"));
    ProblemList->setModel(list_);
    ProblemList->setRootIsDecorated(false);
    ProblemList->setItemsExpandable(false);
    // Equal heights let the view measure one row instead of each, which matters for long lists.
    ProblemList->setUniformRowHeights(true);
    ProblemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProblemList->setSelectionMode(QAbstractItemView::SingleSelection);
    ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProblemList->setAllColumnsShowFocus(true);
    ProblemList->header()->setStretchLastSection(true);
    ProblemList->setColumnWidth(0, fontMetrics().horizontalAdvance(QStringLiteral("Node 0000")));
    ProblemList->setColumnWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("Dialog0000 ")));
    Summary->setBuddy(ProblemList);
    layout->addWidget(Summary);
    FitNote = new QLabel(body);
    FitNote->setObjectName(QStringLiteral("FitNote"));
    FitNote->setWordWrap(true);
    FitNote->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Stays hidden until panelFit() has notes to show.
    FitNote->hide();
    layout->addWidget(FitNote);
    layout->addWidget(ProblemList, 1);
    setWidget(body);

    pending_ = new QTimer(this);
    pending_->setSingleShot(true);
    // An interval of 0 fires when control is back in the event loop. A command that sends several
    // tree signals restarts the same timer and so causes one check, on the finished tree.
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, [this] { refresh(); });

    // After every change of the tree, once the command has run to its end.
    connect(tree_, &QAbstractItemModel::rowsInserted, this, &ProblemsDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::rowsRemoved, this, &ProblemsDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::rowsMoved, this, &ProblemsDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::dataChanged, this, &ProblemsDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::layoutChanged, this, &ProblemsDock::scheduleRefresh);
    connect(tree_, &QAbstractItemModel::modelReset, this, &ProblemsDock::scheduleRefresh);
    // scheduleRefresh() skips a hidden panel, so changes made meanwhile are caught up here when it
    // shows.
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible)
            scheduleRefresh();
    });
    // The first extension with something to say wins, in the order they were added; the later ones
    // are not asked for that row.
    list_->detail = [this](int row) {
        QString out;
        for (ProblemsExtension* e : extensions_)
            if (out.isEmpty())
                out = e->detail(row);
        return out;
    };
    ProblemList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ProblemList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = ProblemList->indexAt(pos);
        if (!index.isValid())
            return;
        QMenu menu(this);
        for (ProblemsExtension* e : extensions_)
            e->addCommands(menu, index.row());
        // Extensions add nothing to rows that are not theirs, and then no empty menu pops up. The
        // position is relative to the viewport, as indexAt() above takes it.
        if (!menu.isEmpty())
            menu.exec(ProblemList->viewport()->mapToGlobal(pos));
    });
    connect(ProblemList, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        // Rows and problems_ run in the same order, so the row finds its problem, whose tree index
        // goes out with the signal.
        if (index.isValid())
            emit problemActivated(list_->problems()[static_cast<std::size_t>(index.row())].index);
    });
}

QSize ProblemsDock::sizeHint() const
{
    // Room for the node, the dialog and a message of common length.
    const QSize hint = QDockWidget::sizeHint();
    // At least 60 times the width of an "x" in the panel's font; a wider hint of the dock itself
    // is kept.
    return {qMax(hint.width(), fontMetrics().horizontalAdvance(QLatin1Char('x')) * 60), hint.height()};
}

const std::vector<core::Problem>& ProblemsDock::problems() const { return list_->problems(); }

void ProblemsDock::addExtension(ProblemsExtension* extension)
{
    // The order of adding is the order in which refresh() chains the checks. The new one has no
    // rows in the list until the scheduled check has run.
    extensions_.push_back(extension);
    scheduleRefresh();
}

void ProblemsDock::scheduleRefresh()
{
    if (!isHidden())
        pending_->start();
}

// Finds the configuration node as the first child of the first top-level node and keeps the look
// and its measure between checks. The pointer returned belongs to fit_ and holds until a later
// call replaces it; null means that texts are not measured.
const core::PanelTextFit* ProblemsDock::panelFit(bool reread)
{
    const core::DialogNode* root = tree_->tree().firstTopLevel();
    const core::DialogNode* config = root ? root->firstChild() : nullptr;
    QString path;
    if (config && core::grammar::startsWith(config->text(), "Config = "))
        path = QString::fromStdString(core::grammar::configPath(config->text()));
    // Without a path the cached look is cleared as well, so a path named later is loaded afresh
    // even if it is the same one.
    if (path.isEmpty()) {
        fit_.reset();
        look_ = render::PanelLook();
        lookPath_.clear();
        FitNote->hide();
        return nullptr;
    }
    const QDateTime stamp = QFileInfo(path).lastModified();
    // The stamp is that of the PanelConfig file alone. A picture or font changed on its own leaves
    // path and stamp equal and is seen only with reread.
    if (reread || path != lookPath_ || stamp != lookStamp_) {
        // Dropped before look_ is replaced, so no measure made from the former look is left over.
        // If the new look is not measurable, fit_ stays null.
        fit_.reset();
        look_ = render::loadPanelLookFile(path, font());
        lookPath_ = path;
        lookStamp_ = stamp;
        if (look_.measurable())
            fit_ = std::make_unique<render::PanelFit>(look_);
        const QStringList notes = render::fitNotes(look_);
        FitNote->setText(notes.join(QLatin1Char('\n')));
        FitNote->setVisible(!notes.isEmpty());
    }
    return fit_.get();
}

void ProblemsDock::refresh(bool rereadPanel)
{
    // A check still waiting would only repeat this one, so a direct call cancels it.
    pending_->stop();
    core::CheckOptions options;
    options.programFolder = QDir::toNativeSeparators(ui::programFolder()).toStdString();
    options.documentPath = document_.path().toStdString();
    options.deletedTargets = &tree_->deletedTargets();
    options.fit = panelFit(rereadPanel);
    std::vector<core::Problem> problems = core::checkConversation(tree_->tree(), options);
    // Each extension gets the list the one before it returned and hands back the merged one; the
    // last result is what the panel shows and counts.
    for (ProblemsExtension* e : extensions_)
        problems = e->check(std::move(problems));
    // Counted before the list is moved into the model, since n is needed again below.
    const int n = static_cast<int>(problems.size());
    Summary->setText(n == 0 ? QStringLiteral("No problems found.")
                     : n == 1 ? QStringLiteral("1 problem:")
                              : QStringLiteral("%1 problems:").arg(n));
    // The author works down the list: the current row stays where it was.
    const int row = ProblemList->currentIndex().row();
    list_->setProblems(std::move(problems));
    // Clamped to the new end: with row 4 current and 3 problems left, min(4, 2) selects row 2.
    // Without a current row (-1) or with an empty list nothing is selected.
    if (row >= 0 && n > 0)
        ProblemList->setCurrentIndex(list_->index(std::min(row, n - 1), 0));
}

} // namespace convoria
