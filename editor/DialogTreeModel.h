// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shows the core DialogTree in a Qt view as one flat list in tree order: row r is the node
// with tree index r, and the view draws each node's level as indentation. Nodes are never
// collapsed, so the flat list shows exactly what an expanded tree shows, while an insert,
// removal or move is one contiguous range of rows and the view keeps no per-parent state.
// The tree's change notifications become Qt's insert/remove/move/data-changed signals.
//
// Goto and delete nodes also carry what they point at (TargetRole): the target dialog with
// its first words, or the problem when there is none. Targets are found through an index of
// dialog numbers that is rebuilt lazily, at most once after the dialogs change.
#include "core/DialogTree.h"
#include "core/References.h"

#include <QAbstractItemModel>
#include <QFont>

#include <unordered_set>
#include <functional>
#include <string>
#include <vector>

namespace convoria {

class DialogTreeModel : public QAbstractItemModel, public core::TreeObserver {
    Q_OBJECT
public:
    // The MIME type of a node dragged inside the tree view.
    static const char* const kNodeMimeType;

    enum Role {
        // QString: what a goto or delete node points at, e.g. → Dialog3: "Halt! Who goes…";
        // no value for other nodes.
        TargetRole = Qt::UserRole + 1,
        // bool: the target does not exist (or is no decision, or lacks the choice).
        TargetProblemRole,
    };

    explicit DialogTreeModel(core::DialogTree& tree, QObject* parent = nullptr);
    ~DialogTreeModel() override;

    core::DialogTree& tree() const { return tree_; }
    core::DialogNode* node(const QModelIndex& index) const;
    QModelIndex indexOf(const core::DialogNode* node) const;
    // Depth of the node shown at index: 0 for a top-level node, -1 for an invalid index.
    int levelOf(const QModelIndex& index) const;

    // What a goto or delete node points at; an empty text for other nodes.
    struct Target {
        QString text;
        bool problem = false;
    };
    Target targetOf(const core::DialogNode* node) const;

    // References left on a deleted dialog while references were kept. They show as problems
    // until their text changes or they go; a new or loaded document forgets them.
    void markDeletedTargets(const std::vector<core::DialogNode*>& nodes);
    const std::unordered_set<const core::DialogNode*>& deletedTargets() const { return deletedTargets_; }
    void clearDeletedTargets() { deletedTargets_.clear(); }
    // Puts back the marks of another state of the tree (undo and redo); the rows whose mark
    // came or went are announced.
    void setDeletedTargets(const std::unordered_set<const core::DialogNode*>& nodes);

    // Between these two, changed nodes are collected and announced once, together: for
    // edits of many single nodes in one command (kept references rewritten).
    void holdChanges() { holding_ = true; }
    void releaseChanges();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // In-place editing: the node takes the typed text as it stands, through the text editor
    // when one is set (the document records the edit as an undo step), else directly.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    using TextEditor = std::function<void(core::DialogNode*, const std::string&)>;
    void setTextEditor(TextEditor editor) { textEditor_ = std::move(editor); }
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
    void beginAttach(core::DialogNode* parent, core::DialogNode* prev, core::DialogNode* node, int nodeCount) override;
    void endAttach(core::DialogNode* node) override;
    void beginReset() override;
    void endReset() override;

private:
    // The row just after the last node of parent's subtree (the end of the list for null).
    int rowAfterSubtree(const core::DialogNode* parent) const;

    void invalidateTargets() { indexValid_ = false; }

    core::DialogTree& tree_;
    QFont boldFont_;
    bool moveAnnounced_ = false;
    mutable core::DialogIndex index_;
    mutable bool indexValid_ = false;
    std::unordered_set<const core::DialogNode*> deletedTargets_;
    bool holding_ = false;
    std::vector<core::DialogNode*> held_;
    TextEditor textEditor_;
};

} // namespace convoria
