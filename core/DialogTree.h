// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation: an ordered forest of DialogNode items whose texts carry all content.
//
// Renumbering runs before every node creation, exactly as if the whole tree were walked
// each time, but the tree keeps enough bookkeeping that a creation at the end of the tree
// (every node of a load, every node of a dialog added at the end) costs O(1): only changes
// that can shift dialog numbers (a dialog inserted in the middle, a dialog deleted or moved,
// a dialog text edited) lead to one walk over the tree at the next renumbering.
//
// DialogTree puts three parts together: the node storage (core/NodeStore.h: nodes, links,
// texts in an arena, tree order, tree index), the dialog index with its renumbering
// (core/DialogNumbering.h) and the undo journal (core/TreeChange.h), which the tree feeds
// through a narrow recording interface while a change is recorded.
#include "core/DialogNumbering.h"
#include "core/NodeStore.h"
#include "core/TreeChange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Receives precise change notifications, e.g. to drive an item model.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    // parent null: top level. row: position the new node will take.
    virtual void beginInsert(DialogNode* /*parent*/, int /*row*/) {}
    virtual void endInsert(DialogNode* /*node*/) {}
    virtual void beginRemove(DialogNode* /*node*/) {}
    virtual void endRemove() {}
    // destRow counts in the destination parent before the node is taken out (Qt's convention).
    virtual void beginMove(DialogNode* /*node*/, DialogNode* /*newParent*/, int /*destRow*/) {}
    virtual void endMove() {}
    // Text or bold state of these nodes changed (one call per renumbering or edit).
    virtual void nodesChanged(const std::vector<DialogNode*>& /*nodes*/) {}
    // A subtree of nodeCount nodes that a recorded change took out goes back: node becomes
    // the child of parent (null: top level) right after prev (null: as the first child).
    virtual void beginAttach(DialogNode* /*parent*/, DialogNode* /*prev*/, DialogNode* /*node*/, int /*nodeCount*/) {}
    virtual void endAttach(DialogNode* /*node*/) {}
    virtual void beginReset() {}
    virtual void endReset() {}
};

class DialogTree {
public:
    DialogTree();
    ~DialogTree();
    DialogTree(const DialogTree&) = delete;
    DialogTree& operator=(const DialogTree&) = delete;
    DialogTree(DialogTree&& other) noexcept;
    DialogTree& operator=(DialogTree&& other) noexcept;

    void setObserver(TreeObserver* observer) { observer_ = observer; }
    TreeObserver* observer() const { return observer_; }

    // --- reading ---
    int count() const { return store_.count(); }
    bool empty() const { return store_.count() == 0; }
    DialogNode* firstTopLevel() const { return store_.firstTop(); }
    DialogNode* lastTopLevel() const { return store_.lastTop(); }
    int topLevelCount() const { return store_.topCount(); }
    DialogNode* topLevelAt(int row) const { return store_.topLevelAt(row); }
    // Node at a tree index, or null when out of range. O(1) after the first call following
    // a structural change (which rebuilds the index in O(n)).
    DialogNode* nodeAt(int treeIndex) const { return store_.nodeAt(treeIndex); }
    int treeIndexOf(const DialogNode* node) const { return store_.treeIndexOf(node); }
    static int levelOf(const DialogNode* node);
    int indexAmongSiblings(const DialogNode* node) const { return store_.indexAmongSiblings(node); }
    DialogNode* prevSibling(const DialogNode* node) const { return store_.prevSibling(node); }  // O(index among siblings)
    DialogNode* firstSibling(const DialogNode* node) const { return store_.firstSibling(node); }
    // Every node in tree order.
    template <typename F> void forEach(F&& f) const
    {
        for (DialogNode* n = store_.firstTop(); n; n = n->nextInTreeOrder())
            f(n);
    }
    // The arena of the node texts (live and dead bytes), for measuring.
    const TextArena& texts() const { return store_.texts(); }

    // --- the dialog counter (set by every renumbering) ---
    std::int32_t dialogCounter() const { return counter_; }
    void setDialogCounter(std::int32_t value);

    // --- changing. Every add runs the renumbering first, as the node-creation event does. ---
    DialogNode* addTopLevel(std::string_view text) { return insertLast(nullptr, text); }
    DialogNode* addSibling(DialogNode* sibling, std::string_view text);  // last child of sibling's parent
    DialogNode* addChild(DialogNode* parent, std::string_view text) { return insertLast(parent, text); }
    // Deletes node with its whole subtree.
    void remove(DialogNode* node);
    // Deletes every child of node (with subtrees).
    void removeChildren(DialogNode* node);
    // Moves node (with its subtree) so it stands immediately before target, as its sibling.
    // Does nothing when target lies in node's subtree or node already stands there.
    void moveBefore(DialogNode* node, DialogNode* target);
    // Deletes every node.
    void clear();
    // Replaces the whole content with other's (observers see one reset). other ends empty.
    void replaceWith(DialogTree&& other);

    // text may be a view of any node's text.
    void setText(DialogNode* node, std::string_view text);
    void setImageIndex(DialogNode* node, std::int32_t value);
    // Raw attributes as read from a file.
    void setAttributes(DialogNode* node, std::int32_t image, std::int32_t selected, std::int32_t state,
                       std::int32_t overlay, std::uint32_t data);
    // SetNodeBoldState: sets or clears the bold state of one node; null does nothing.
    void SetNodeBoldState(DialogNode* node, bool on);

    // refreshlist: the renumbering. Dialog nodes ("Di" at the start) read "Dialog" 1..n in tree
    // order and are bold, "Root" is bold, the counter becomes n.
    void refreshlist();

    // --- recording, for undo and redo ---
    // While recording, every change above (the renumbering's included) is written into
    // change, and nodes that are deleted stay alive in it instead of being freed, so that the
    // change can be reverted and replayed exactly (TreeChange). One change at a time; clear()
    // and replaceWith() are not recorded and make every earlier change unusable.
    void startRecording(TreeChange& change);
    void stopRecording();
    bool recording() const { return recording_ != nullptr; }
    // Counts the changes made while nothing was recording (and not by reverting or replaying
    // a change): a history of changes is only valid while this stays the same.
    std::uint64_t unrecordedEdits() const { return unrecordedEdits_; }
    // Whether node stands in the tree (false for nodes a recorded change holds outside it).
    bool contains(const DialogNode* node) const { return store_.contains(node); }

private:
    friend class TreeChange;
    DialogNode* insertLast(DialogNode* parent, std::string_view text);
    void notifyChanged(std::vector<DialogNode*>& changed);
    void noteEdit() { if (!recording_ && !applying_) ++unrecordedEdits_; }

    // --- what the journal uses to revert and replay (no recording, no renumbering) ---
    // Puts a subtree taken out back, as the child of parent right after prev.
    void putBack(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount);
    // Takes node with its subtree out; it is then held by the journal.
    void takeOut(DialogNode* node);
    // Moves node so it stands as the child of parent right after prev.
    void moveTo(DialogNode* node, DialogNode* parent, DialogNode* prev);
    NodeStore& store() { return store_; }
    std::int32_t& counter() { return counter_; }
    bool startApplying(const TreeChange& change, bool forward);
    void finishApplying(std::vector<DialogNode*>& changed);

    NodeStore store_;
    DialogNumbering numbering_;
    TreeObserver* observer_ = nullptr;
    std::int32_t counter_ = 0;
    ChangeRecorder* recording_ = nullptr;  // the journal's side that the changes talk to
    TreeChange* recordingChange_ = nullptr;
    bool applying_ = false;
    std::uint64_t unrecordedEdits_ = 0;
};

// getparentnode: the dialog a node belongs to: the nearest ancestor whose text begins
// with "Dialog", or the top-level ancestor when none does. node must have a parent.
DialogNode* getparentnode(const DialogNode* node);

// dlgnumber: tree index of the last node whose text equals "Dialog" + n, or -1.
int dlgnumber(const DialogTree& tree, std::int32_t n);

// lastlvl0node: the last top-level node, or null.
DialogNode* lastlvl0node(const DialogTree& tree);

// Expanding is the view's business; nodes have no expanded state here.

} // namespace core
