#include "editor/DialogTreeModel.h"

#include <QMimeData>

#include <algorithm>

namespace convoria {

using core::DialogNode;

const char* const DialogTreeModel::kNodeMimeType = "application/x-convoria-node";

DialogTreeModel::DialogTreeModel(core::DialogTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree)
{
    boldFont_.setBold(true);
    tree_.setObserver(this);
}

DialogTreeModel::~DialogTreeModel()
{
    if (tree_.observer() == this)
        tree_.setObserver(nullptr);
}

void DialogTreeModel::forgetRows() const
{
    children_.clear();
    lastRows_ = nullptr;
    lastParent_ = nullptr;
}

void DialogTreeModel::forgetRowsOf(const DialogNode* parent) const
{
    children_.erase(parent);
    if (lastParent_ == parent) {
        lastRows_ = nullptr;
        lastParent_ = nullptr;
    }
}

const std::vector<DialogNode*>& DialogTreeModel::childrenOf(const DialogNode* parent) const
{
    if (lastRows_ && lastParent_ == parent)
        return *lastRows_;
    auto it = children_.find(parent);
    if (it != children_.end()) {
        lastParent_ = parent;
        lastRows_ = &it->second;
        return it->second;
    }
    std::vector<DialogNode*> rows;
    rows.reserve(static_cast<std::size_t>(parent ? parent->childCount() : tree_.topLevelCount()));
    for (DialogNode* c = parent ? parent->firstChild() : tree_.firstTopLevel(); c; c = c->nextSibling())
        rows.push_back(c);
    lastParent_ = parent;
    lastRows_ = &children_.emplace(parent, std::move(rows)).first->second;
    return *lastRows_;
}

DialogNode* DialogTreeModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<DialogNode*>(index.internalPointer()) : nullptr;
}

QModelIndex DialogTreeModel::indexOf(const DialogNode* node) const
{
    if (!node)
        return {};
    return createIndex(tree_.indexAmongSiblings(node), 0, const_cast<DialogNode*>(node));
}

QModelIndex DialogTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    const auto& rows = childrenOf(node(parent));
    if (row >= static_cast<int>(rows.size()))
        return {};
    return createIndex(row, 0, rows[static_cast<std::size_t>(row)]);
}

QModelIndex DialogTreeModel::parent(const QModelIndex& child) const
{
    const DialogNode* n = node(child);
    return n ? indexOf(n->parent()) : QModelIndex();
}

int DialogTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const DialogNode* n = node(parent);
    return n ? n->childCount() : tree_.topLevelCount();
}

int DialogTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool DialogTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant DialogTreeModel::data(const QModelIndex& index, int role) const
{
    const DialogNode* n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return QString::fromStdString(n->text());
    case Qt::FontRole:
        return n->bold() ? QVariant(boldFont_) : QVariant();
    default:
        return {};
    }
}

bool DialogTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    DialogNode* n = node(index);
    if (!n || role != Qt::EditRole)
        return false;
    tree_.setText(n, value.toString().toStdString());
    return true;
}

Qt::ItemFlags DialogTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
           | Qt::ItemIsDropEnabled;
}

QStringList DialogTreeModel::mimeTypes() const { return {QString::fromLatin1(kNodeMimeType)}; }

QMimeData* DialogTreeModel::mimeData(const QModelIndexList& indexes) const
{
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
    if (parts.size() != 2 || parts[0].toULongLong() != reinterpret_cast<quintptr>(this))
        return nullptr;
    bool ok = false;
    const int index = parts[1].toInt(&ok);
    return ok ? tree_.nodeAt(index) : nullptr;
}

Qt::DropActions DialogTreeModel::supportedDragActions() const { return Qt::MoveAction | Qt::CopyAction; }
Qt::DropActions DialogTreeModel::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

// ------------------------------------------------------------------ tree notifications

void DialogTreeModel::beginInsert(DialogNode* parent, int row)
{
    insertParent_ = parent;
    beginInsertRows(indexOf(parent), row, row);
}

void DialogTreeModel::endInsert(DialogNode* node)
{
    // Nodes are added last among their siblings: extend a cached row list in place.
    auto it = children_.find(insertParent_);
    if (it != children_.end()) {
        if (static_cast<int>(it->second.size()) + 1 == (insertParent_ ? insertParent_->childCount() : tree_.topLevelCount())
            && (insertParent_ ? insertParent_->lastChild() : tree_.lastTopLevel()) == node)
            it->second.push_back(node);
        else
            forgetRows();
    }
    endInsertRows();
}

void DialogTreeModel::beginRemove(DialogNode* node)
{
    const int row = tree_.indexAmongSiblings(node);
    beginRemoveRows(indexOf(node->parent()), row, row);
    // The parent loses a row; the removed nodes may come back as new ones, so their lists go.
    forgetRowsOf(node->parent());
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder())
        if (n->hasChildren())
            forgetRowsOf(n);
}

void DialogTreeModel::endRemove()
{
    endRemoveRows();
}

void DialogTreeModel::beginMove(DialogNode* node, DialogNode* newParent, int destRow)
{
    const int row = tree_.indexAmongSiblings(node);
    moveOldParent_ = node->parent();
    moveNewParent_ = newParent;
    moveAnnounced_ = beginMoveRows(indexOf(node->parent()), row, row, indexOf(newParent), destRow);
    if (!moveAnnounced_)
        emit layoutAboutToBeChanged();
}

void DialogTreeModel::endMove()
{
    forgetRowsOf(moveOldParent_);
    forgetRowsOf(moveNewParent_);
    if (moveAnnounced_) {
        endMoveRows();
    } else {
        // Not expressible as a row move: let the views re-read the whole structure.
        const QModelIndexList old = persistentIndexList();
        QModelIndexList now;
        now.reserve(old.size());
        for (const QModelIndex& i : old)
            now.append(indexOf(node(i)));
        changePersistentIndexList(old, now);
        emit layoutChanged();
    }
    moveAnnounced_ = false;
}

void DialogTreeModel::nodesChanged(const std::vector<DialogNode*>& nodes)
{
    if (nodes.size() == 1) {
        const QModelIndex i = indexOf(nodes.front());
        emit dataChanged(i, i);
        return;
    }
    // One signal per run of adjacent rows under one parent.
    struct Item {
        const DialogNode* parent;
        int row;
        DialogNode* node;
    };
    std::vector<Item> items;
    items.reserve(nodes.size());
    for (DialogNode* n : nodes)
        items.push_back({n->parent(), tree_.indexAmongSiblings(n), n});
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.parent != b.parent ? std::less<const DialogNode*>()(a.parent, b.parent) : a.row < b.row;
    });
    std::size_t i = 0;
    while (i < items.size()) {
        std::size_t j = i;
        while (j + 1 < items.size() && items[j + 1].parent == items[i].parent && items[j + 1].row == items[j].row + 1)
            ++j;
        emit dataChanged(createIndex(items[i].row, 0, items[i].node), createIndex(items[j].row, 0, items[j].node));
        i = j + 1;
    }
}

void DialogTreeModel::beginReset()
{
    beginResetModel();
}

void DialogTreeModel::endReset()
{
    forgetRows();
    endResetModel();
}

} // namespace convoria
