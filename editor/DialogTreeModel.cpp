// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/DialogTreeModel.h"

#include "core/NodeGrammar.h"

#include <QMimeData>

#include <algorithm>

namespace convoria {

using core::DialogNode;

// Turns the tree's paired begin and end notifications into Qt's row signals, and answers the views
// by reading the nodes directly, without a copy of them. The begin handlers for inserts, removals,
// moves and attachments work out their rows from tree indexes before the tree changes; the
// matching end handlers close the signal afterwards. Alongside runs the lookup of reference
// targets, which rests on a number index with a validity flag and a set of marked nodes. Both must
// be brought up to date before a signal goes out, since a view may ask for data at once.
const char* const DialogTreeModel::kNodeMimeType = "application/x-convoria-node";

DialogTreeModel::DialogTreeModel(core::DialogTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree)
{
    boldFont_.setBold(true);
    tree_.setObserver(this);
}

DialogTreeModel::~DialogTreeModel()
{
    // Another observer may have been set since; only this model's own registration is taken back.
    if (tree_.observer() == this)
        tree_.setObserver(nullptr);
}

DialogNode* DialogTreeModel::node(const QModelIndex& index) const
{
    // The node pointer travels inside the index and is not checked for life, so a plain index must
    // not be used after its node is gone. An index of another model gives null, as its pointer may
    // be something else.
    return index.isValid() && index.model() == this ? static_cast<DialogNode*>(index.internalPointer()) : nullptr;
}

QModelIndex DialogTreeModel::indexOf(const DialogNode* node) const
{
    if (!node)
        return {};
    return createIndex(tree_.treeIndexOf(node), 0, const_cast<DialogNode*>(node));
}

int DialogTreeModel::levelOf(const QModelIndex& index) const
{
    const DialogNode* n = node(index);
    return n ? core::DialogTree::levelOf(n) : -1;
}

QModelIndex DialogTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || parent.isValid())
        return {};
    DialogNode* n = tree_.nodeAt(row);  // null when out of range
    return n ? createIndex(row, 0, n) : QModelIndex();
}

QModelIndex DialogTreeModel::parent(const QModelIndex&) const { return {}; }

int DialogTreeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : tree_.count(); }

int DialogTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool DialogTreeModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && !tree_.empty(); }

QVariant DialogTreeModel::data(const QModelIndex& index, int role) const
{
    const DialogNode* n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The length is passed along, so the conversion does not depend on a terminating zero.
        return QString::fromUtf8(n->text().data(), static_cast<qsizetype>(n->text().size()));
    case Qt::AccessibleTextRole: {
        // Screen readers hear the target with the node, as the display shows it.
        const Target target = targetOf(n);
        const QString text = QString::fromUtf8(n->text().data(), static_cast<qsizetype>(n->text().size()));
        return target.text.isEmpty() ? text : text + QLatin1Char(' ') + target.text;
    }
    case TargetRole:
    case Qt::AccessibleDescriptionRole:
    case Qt::ToolTipRole: {
        const Target target = targetOf(n);
        return target.text.isEmpty() ? QVariant() : QVariant(target.text);
    }
    case TargetProblemRole:
        return targetOf(n).problem;
    case Qt::FontRole:
        return n->bold() ? QVariant(boldFont_) : QVariant();
    default:
        return {};
    }
}

DialogTreeModel::Target DialogTreeModel::targetOf(const DialogNode* node) const
{
    Target target;
    const std::optional<core::Reference> ref = node ? core::parseReference(node->text()) : std::nullopt;
    if (!ref)
        return target;
    // The mark is asked before the number. When Dialog3 is deleted and Dialog4 is renumbered to 3,
    // a goto still naming 3 would otherwise seem to point at a sound target.
    if (deletedTargets_.count(node)) {
        target.text = QString::fromStdString(core::describeDeletedTarget());
        target.problem = true;
        return target;
    }
    if (!indexValid_) {
        index_.rebuild(tree_);
        indexValid_ = true;
    } else if (ref->readable) {
        // A dialog renamed in place away from its number leaves the index behind.
        const DialogNode* found = index_.find(ref->dialog);
        // nodesChanged sees only the new text, so a dialog turned into another kind of node does
        // not clear the flag. Comparing the found node's present number with the one asked for
        // catches that.
        if (found && core::dialogNumber(found->text()) != ref->dialog)
            index_.rebuild(tree_);
    }
    const core::ResolvedReference resolved = core::resolveReference(*ref, index_);
    target.text = QString::fromStdString(core::describeTarget(resolved));
    target.problem = !resolved.ok();
    return target;
}

void DialogTreeModel::markDeletedTargets(const std::vector<DialogNode*>& nodes)
{
    for (const DialogNode* n : nodes) {
        deletedTargets_.insert(n);
        const QModelIndex i = indexOf(n);
        emit dataChanged(i, i);
    }
}

void DialogTreeModel::setDeletedTargets(const std::unordered_set<const DialogNode*>& nodes)
{
    // Only the difference is announced: going from marks {A, B} to {B, C} touches A and C, while B
    // keeps its row as it is.
    std::vector<const DialogNode*> touched;
    for (const DialogNode* n : deletedTargets_)
        if (!nodes.count(n))
            touched.push_back(n);
    for (const DialogNode* n : nodes)
        if (!deletedTargets_.count(n))
            touched.push_back(n);
    // The new marks must stand before the signals, because views then read the targets again
    // through targetOf.
    deletedTargets_ = nodes;
    for (const DialogNode* n : touched) {
        const QModelIndex i = indexOf(n);
        if (i.isValid())
            emit dataChanged(i, i);
    }
}

bool DialogTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DialogNode* n = node(index);
    if (!n || role != Qt::EditRole)
        return false;
    const std::string text = value.toString().toStdString();
    // No dataChanged is emitted here; nodesChanged does that when the tree reports the change. The
    // result is true whatever the editor made of the text.
    if (textEditor_)
        textEditor_(n, text);
    else
        tree_.setText(n, text);
    return true;
}

Qt::ItemFlags DialogTreeModel::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area of the view, so a drop outside the rows is
    // accepted too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // In the list itself no row has children: the view reads the hierarchy from the nodes.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
}

QStringList DialogTreeModel::mimeTypes() const { return {QString::fromLatin1(kNodeMimeType)}; }

QMimeData* DialogTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index is carried, even when several are passed. Null for an empty list means
    // there is nothing to drag.
    if (indexes.isEmpty())
        return nullptr;
    // The model's address and the node's tree index: only this model can read it back.
    const QString payload = QStringLiteral("%1 %2")
                                .arg(reinterpret_cast<quintptr>(this))
                                .arg(tree_.treeIndexOf(node(indexes.first())));
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kNodeMimeType), payload.toLatin1());
    return data;
}

DialogNode* DialogTreeModel::draggedNode(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(kNodeMimeType)))
        return nullptr;
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kNodeMimeType)).split(' ');
    // An unreadable address converts to 0, which never equals this model's address.
    if (parts.size() != 2 || parts[0].toULongLong() != reinterpret_cast<quintptr>(this))
        return nullptr;
    bool ok = false;
    const int index = parts[1].toInt(&ok);
    // The index is looked up in the tree as it is now, so it names the dragged node only if the
    // tree order has not changed since mimeData.
    return ok ? tree_.nodeAt(index) : nullptr;
}

Qt::DropActions DialogTreeModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions DialogTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

// ------------------------------------------------------------------ tree notifications

int DialogTreeModel::rowAfterSubtree(const DialogNode* parent) const
{
    // With the last descendant at row 7 the result is 8; for null it is the row count, one past
    // the last row.
    return parent ? tree_.treeIndexOf(parent->lastDescendant()) + 1 : tree_.count();
}

void DialogTreeModel::beginInsert(DialogNode* parent, int)
{
    // New nodes come last among their siblings: right after the parent's subtree.
    const int row = rowAfterSubtree(parent);
    beginInsertRows({}, row, row);
}

void DialogTreeModel::endInsert(DialogNode* node)
{
    // The text is tested here because beginInsert has no node yet.
    if (core::grammar::isDialog(node->text()))
        invalidateTargets();
    endInsertRows();
}

void DialogTreeModel::beginRemove(DialogNode* node)
{
    // A removed dialog takes its number along; removed references are forgotten.
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    // The walk covers the whole subtree and ends at the first node after it, or at null when the
    // subtree closes the list. Marks are keyed by address, so one left behind could fall on a
    // later node at the same address.
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
        if (core::grammar::isDialog(n->text()))
            invalidateTargets();
        if (!deletedTargets_.empty())
            deletedTargets_.erase(n);
    }
    const int first = tree_.treeIndexOf(node);
    beginRemoveRows({}, first, tree_.treeIndexOf(node->lastDescendant()));
}

void DialogTreeModel::endRemove()
{
    endRemoveRows();
}

void DialogTreeModel::beginMove(DialogNode* node, DialogNode* newParent, int destRow)
{
    invalidateTargets();
    const int first = tree_.treeIndexOf(node);
    const int last = tree_.treeIndexOf(node->lastDescendant());
    // destRow counts among the new parent's children, or the top-level nodes, before the move. The
    // node found there is the one to move in front of; none means the end of the siblings.
    const DialogNode* target = newParent ? newParent->childAt(destRow) : tree_.topLevelAt(destRow);
    const int dest = target ? tree_.treeIndexOf(target) : rowAfterSubtree(newParent);
    // Qt refuses a destination inside the moved range or just behind it. Moving rows 2 to 3 to row
    // 4 changes no row, only perhaps the level, so the layout signals stand in. Otherwise, with
    // destination 6, the two rows end up at 4 and 5.
    moveAnnounced_ = beginMoveRows({}, first, last, {}, dest);
    if (!moveAnnounced_)
        emit layoutAboutToBeChanged();
}

void DialogTreeModel::endMove()
{
    if (moveAnnounced_) {
        endMoveRows();
    } else {
        // Not expressible as a row move: let the views re-read the rows.
        const QModelIndexList old = persistentIndexList();
        QModelIndexList now;
        now.reserve(old.size());
        // The node pointers survive the move, so each old index leads to its node's new row.
        for (const QModelIndex& i : old)
            now.append(indexOf(node(i)));
        changePersistentIndexList(old, now);
        emit layoutChanged();
    }
    moveAnnounced_ = false;
}

void DialogTreeModel::releaseChanges()
{
    // This must come first, or nodesChanged would put the nodes back into the held list. Held
    // nodes are plain pointers and have to stay alive until this call.
    holding_ = false;
    std::vector<DialogNode*> held;
    held.swap(held_);
    nodesChanged(held);
}

void DialogTreeModel::nodesChanged(const std::vector<DialogNode*>& nodes)
{
    if (nodes.empty())
        return;
    // While holding, clearing the index flag and dropping marks wait as well, not just the signal.
    if (holding_) {
        held_.insert(held_.end(), nodes.begin(), nodes.end());
        return;
    }
    for (const DialogNode* n : nodes) {
        if (core::grammar::isDialog(n->text()))
            invalidateTargets();
        if (!deletedTargets_.empty())
            deletedTargets_.erase(n);  // the author changed the reference
    }
    if (nodes.size() == 1) {
        const QModelIndex i = indexOf(nodes.front());
        emit dataChanged(i, i);
        return;
    }
    // One signal per run of adjacent rows, or one for the whole span when the runs are many
    // (a renumbering touches every dialog below the change).
    std::vector<int> rows;
    rows.reserve(nodes.size());
    for (const DialogNode* n : nodes)
        rows.push_back(tree_.treeIndexOf(n));
    std::sort(rows.begin(), rows.end());
    std::vector<std::pair<int, int>> runs;
    for (const int r : rows) {
        // Sorted rows 3, 4, 4, 9 give the runs 3 to 4 and 9 to 9; the test takes in duplicates as
        // well as neighbours.
        if (!runs.empty() && r <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, r);
        else
            runs.emplace_back(r, r);
    }
    constexpr std::size_t kMaxRuns = 16;
    if (runs.size() > kMaxRuns)
        runs = {{runs.front().first, runs.back().second}};
    for (const auto& [first, last] : runs)
        emit dataChanged(index(first, 0), index(last, 0));
}

void DialogTreeModel::beginAttach(DialogNode* parent, DialogNode* prev, DialogNode*, int nodeCount)
{
    // The subtree's rows go right after prev's subtree, or right after the parent.
    const int row = prev ? tree_.treeIndexOf(prev->lastDescendant()) + 1 : parent ? tree_.treeIndexOf(parent) + 1 : 0;
    // If prev's subtree ends at row 8 and three nodes come in, the range is 9 to 11. nodeCount
    // must be at least 1 for a valid range.
    beginInsertRows({}, row, row + nodeCount - 1);
}

void DialogTreeModel::endAttach(DialogNode*)
{
    endInsertRows();
}

void DialogTreeModel::beginReset()
{
    beginResetModel();
    invalidateTargets();
    // The marks point at nodes of the tree being replaced and mean nothing in the next one.
    deletedTargets_.clear();
}

void DialogTreeModel::endReset()
{
    endResetModel();
}

} // namespace convoria
