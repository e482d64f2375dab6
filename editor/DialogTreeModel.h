#pragma once
// Shows the core DialogTree in a Qt view: an item model that forwards the tree's precise
// change notifications as Qt's insert/remove/move/data-changed signals.
#include "core/DialogTree.h"

#include <QAbstractItemModel>
#include <QFont>

#include <unordered_map>
#include <vector>

namespace convoria {

class DialogTreeModel : public QAbstractItemModel, public core::TreeObserver {
    Q_OBJECT
public:
    // The MIME type of a node dragged inside the tree view.
    static const char* const kNodeMimeType;

    explicit DialogTreeModel(core::DialogTree& tree, QObject* parent = nullptr);
    ~DialogTreeModel() override;

    core::DialogTree& tree() const { return tree_; }
    core::DialogNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const core::DialogNode* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // In-place editing: the node takes the typed text as it stands.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    // The node a drag from this model carries, or null when the data came from elsewhere.
    core::DialogNode* draggedNode(const QMimeData* data) const;

    // core::TreeObserver
    void beginInsert(core::DialogNode* parent, int row) override;
    void endInsert(core::DialogNode* node) override;
    void beginRemove(core::DialogNode* node) override;
    void endRemove() override;
    void beginMove(core::DialogNode* node, core::DialogNode* newParent, int destRow) override;
    void endMove() override;
    void nodesChanged(const std::vector<core::DialogNode*>& nodes) override;
    void beginReset() override;
    void endReset() override;

private:
    // Children of a parent by row (null: the top level), built on demand so that index()
    // costs O(1); dropped whenever the rows of that parent change.
    const std::vector<core::DialogNode*>& childrenOf(const core::DialogNode* parent) const;

    core::DialogTree& tree_;
    QFont boldFont_;
    mutable std::unordered_map<const core::DialogNode*, std::vector<core::DialogNode*>> children_;
    // The list looked up last: views walk the rows of one parent in turn.
    mutable const core::DialogNode* lastParent_ = nullptr;
    mutable const std::vector<core::DialogNode*>* lastRows_ = nullptr;
    void forgetRows() const;
    void forgetRowsOf(const core::DialogNode* parent) const;
    const core::DialogNode* moveOldParent_ = nullptr;
    const core::DialogNode* moveNewParent_ = nullptr;
    const core::DialogNode* insertParent_ = nullptr;
    bool moveAnnounced_ = false;
};

} // namespace convoria
