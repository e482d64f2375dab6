// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation: an ordered forest of DialogNode items whose texts carry all content.
//
// Renumbering runs before every node creation, exactly as if the whole tree were walked
// each time, but the tree keeps enough bookkeeping that a creation at the end of the tree
// (every node of a load, every node of a dialog added at the end) costs O(1): only changes
// that can shift dialog numbers (a dialog inserted in the middle, a dialog deleted or moved,
// a dialog text edited) lead to one walk over the tree at the next renumbering.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace core {

class DialogTree;
class TreeChange;

class DialogNode {
public:
    const std::string& text() const { return text_; }
    std::int32_t imageIndex() const { return imageIndex_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    std::int32_t stateIndex() const { return stateIndex_; }
    std::int32_t overlayIndex() const { return overlayIndex_; }
    std::uint32_t data() const { return data_; }
    bool bold() const { return bold_; }

    DialogNode* parent() const { return parent_; }
    DialogNode* firstChild() const { return firstChild_; }
    DialogNode* lastChild() const { return lastChild_; }
    DialogNode* nextSibling() const { return next_; }
    int childCount() const { return childCount_; }
    bool hasChildren() const { return childCount_ > 0; }
    // Next node in tree order (depth-first pre-order), or null after the last.
    DialogNode* nextInTreeOrder() const;
    // The last node of this node's subtree in tree order (the node itself when it is a leaf).
    const DialogNode* lastDescendant() const;
    // The node's child at position row, or null. O(row).
    DialogNode* childAt(int row) const;

private:
    friend class DialogTree;
    friend class TreeChange;
    std::string text_;
    DialogNode* parent_ = nullptr;
    DialogNode* firstChild_ = nullptr;
    DialogNode* lastChild_ = nullptr;
    DialogNode* next_ = nullptr;
    std::int32_t imageIndex_ = 0;
    std::int32_t selectedIndex_ = 0;
    std::int32_t stateIndex_ = -1;
    std::int32_t overlayIndex_ = -1;
    std::uint32_t data_ = 0;
    std::int32_t childCount_ = 0;
    std::int32_t row_ = 0;        // index among siblings, valid unless the parent's rowsDirty_ is set
    std::int32_t treeIndex_ = 0;  // valid while the tree's index is valid
    bool bold_ = false;
    bool rowsDirty_ = false;      // rows of this node's children need recounting
    bool pending_ = false;        // waits for the next renumbering
    bool pendingAtEnd_ = false;   // created as the last node in tree order
    bool wasCounted_ = false;     // pending text change of a node the last renumbering counted
    bool dialogText_ = false;     // the text begins with "Di" (kept with the text, so the
                                  // renumbering's walk need not read texts stored elsewhere)
    bool detached_ = false;       // taken out of the tree by a recorded change, kept by it
};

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
    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    DialogNode* firstTopLevel() const { return firstTop_; }
    DialogNode* lastTopLevel() const { return lastTop_; }
    int topLevelCount() const { return topCount_; }
    DialogNode* topLevelAt(int row) const;
    // Node at a tree index, or null when out of range. O(1) after the first call following
    // a structural change (which rebuilds the index in O(n)).
    DialogNode* nodeAt(int treeIndex) const;
    int treeIndexOf(const DialogNode* node) const;
    static int levelOf(const DialogNode* node);
    int indexAmongSiblings(const DialogNode* node) const;
    DialogNode* prevSibling(const DialogNode* node) const;  // O(index among siblings)
    DialogNode* firstSibling(const DialogNode* node) const;
    // Every node in tree order.
    template <typename F> void forEach(F&& f) const
    {
        for (DialogNode* n = firstTop_; n; n = n->nextInTreeOrder())
            f(n);
    }

    // --- the dialog counter (set by every renumbering) ---
    std::int32_t dialogCounter() const { return counter_; }
    void setDialogCounter(std::int32_t value);

    // --- changing. Every add runs the renumbering first, as the node-creation event does. ---
    DialogNode* addTopLevel(const std::string& text);
    DialogNode* addSibling(DialogNode* sibling, const std::string& text);  // last child of sibling's parent
    DialogNode* addChild(DialogNode* parent, const std::string& text);
    // The same, taking the text over (for readers creating many nodes).
    DialogNode* addTopLevel(std::string&& text) { return insertLast(nullptr, std::move(text)); }
    DialogNode* addChild(DialogNode* parent, std::string&& text) { return insertLast(parent, std::move(text)); }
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

    void setText(DialogNode* node, const std::string& text);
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
    bool contains(const DialogNode* node) const;

private:
    friend class TreeChange;
    DialogNode* allocate();
    void release(DialogNode* node);
    DialogNode* insertLast(DialogNode* parent, std::string text);
    void link(DialogNode* parent, DialogNode* node);
    void unlink(DialogNode* node);
    struct Pool;
    // Frees a subtree that stands in no tree.
    static void releaseSubtree(Pool& pool, DialogNode* node);
    void markPending(DialogNode* node, bool atEnd, bool wasCounted);
    void dropPendingIn(const DialogNode* subtree);
    void fullRenumber();
    void finishRenumbering(std::int32_t count, std::vector<DialogNode*>& changed);
    bool subtreeHasCountedDialog(const DialogNode* node) const;
    void invalidateIndex() { indexValid_ = false; index_.clear(); index_.shrink_to_fit(); }
    void ensureRows(const DialogNode* parent) const;
    // Whether node is lastNode_ or one of its ancestors. Walks up from lastNode_, so appending
    // in tree order (as a load does) costs O(1) amortised.
    bool onLastPath(const DialogNode* node) const;
    void resetLastNode() { lastNode_ = lastTop_ ? const_cast<DialogNode*>(lastTop_->lastDescendant()) : nullptr; }
    void notifyChanged(std::vector<DialogNode*>& changed);
    // inWalk: called by a walk over the whole tree in tree order, so that consecutive numbers
    // are neighbouring dialogs and their changes can be recorded as one run.
    bool renumberNode(DialogNode* node, bool isCountedDialog, std::int32_t number, bool inWalk);
    // Takes node with its subtree out of the tree; returns the number of nodes it holds and,
    // when bytes is given, the memory they take.
    int detach(DialogNode* node, std::size_t* bytes);
    // Links a node that stands nowhere as the child of parent right after prev (null: first).
    void linkAfter(DialogNode* node, DialogNode* parent, DialogNode* prev);
    // Puts a subtree taken out by detach back, as the child of parent right after prev.
    void attach(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount);
    // Moves node so it stands as the child of parent right after prev.
    void relocate(DialogNode* node, DialogNode* parent, DialogNode* prev);
    // Bookkeeping of the incremental renumbering after a change was reverted or replayed:
    // the next renumbering walks the whole tree.
    void settleAfterApplying();
    void noteEdit() { if (!recording_ && !applying_) ++unrecordedEdits_; }
    // Reverts (forward false) or replays a recorded change.
    bool apply(TreeChange& change, bool forward);

    std::shared_ptr<Pool> pool_;
    TreeObserver* observer_ = nullptr;
    DialogNode* firstTop_ = nullptr;
    DialogNode* lastTop_ = nullptr;
    DialogNode* lastNode_ = nullptr;   // the last node in tree order
    int topCount_ = 0;
    int count_ = 0;
    std::int32_t counter_ = 0;
    std::int32_t counted_ = 0;         // dialogs the last renumbering counted
    mutable bool topRowsDirty_ = false;
    bool needFull_ = false;
    std::vector<DialogNode*> pending_;
    mutable bool indexValid_ = false;
    mutable std::vector<DialogNode*> index_;
    TreeChange* recording_ = nullptr;
    bool applying_ = false;
    std::uint64_t unrecordedEdits_ = 0;
};

// One recorded change of a tree: every primitive change in the order the tree made it
// (nodes inserted, subtrees taken out, nodes moved, texts, bold states, image indexes and the
// dialog counter set), so that it can be reverted to the tree exactly as it was before and
// replayed to the tree exactly as it was after, dialog numbers and counter included. Subtrees
// the change takes out are held here, never copied; they are freed with the change, unless
// the tree's nodes went first (cleared, replaced or destroyed).
class TreeChange {
public:
    TreeChange() = default;
    ~TreeChange();
    TreeChange(TreeChange&& other) noexcept;
    TreeChange& operator=(TreeChange&& other) noexcept;
    TreeChange(const TreeChange&) = delete;
    TreeChange& operator=(const TreeChange&) = delete;

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    // Whether the tree stands as after the change (after recording and after replay).
    bool applied() const { return applied_; }
    // Revert to the tree before the change / replay it. Each needs the tree in the state the
    // change left it in (as after recording or replay / after revert); they return false and
    // do nothing when tree is not the tree the change was recorded on, or its nodes have
    // been replaced since.
    bool revert(DialogTree& tree);
    bool replay(DialogTree& tree);

    // The node the change acted on: the first node it inserted, took out or moved (else the
    // first it changed), unless set. The alternate is shown when the subject is out of the tree.
    DialogNode* subject() const { return subject_; }
    void setSubject(DialogNode* node, DialogNode* alternate = nullptr);
    // The node to show after a revert or replay: the subject when it stands in the tree, else
    // the alternate when that does, else the node that now stands at the subject's place.
    DialogNode* focus(const DialogTree& tree) const;

    // Bytes this change holds: its records and saved texts, and the nodes it keeps out of
    // the tree in its present state.
    std::size_t memoryBytes() const;

private:
    friend class DialogTree;
    struct Record {
        // Numbers: the renumbering gave the dialogs from node to last, in tree order, new
        // numbers that differ from their former ones by the same amount (value: old - new).
        enum Kind : std::uint8_t { Insert, Detach, Move, Text, Numbers, Bold, Image, Attributes, Counter };
        Kind kind;
        bool flag = false;          // Bold: the other state
        std::int32_t value = 0;     // Detach: nodes; Text/Attributes: slot; Numbers: old - new;
                                    // Image, Counter: the other value
        DialogNode* node = nullptr;
        DialogNode* parent = nullptr;  // Insert, Detach, Move: the parent (Move: the other place's);
                                       // Numbers: the last dialog of the run
        DialogNode* prev = nullptr;    // Detach, Move: the previous sibling (Move: the other place's)
    };
    struct SavedAttributes {
        std::int32_t image, selected, state, overlay;
        std::uint32_t data;
    };
    void add(const Record& record);
    void release();

    std::vector<Record> records_;
    std::int64_t runEnd_ = -1;             // the number of the last dialog of an open Numbers run
    std::vector<std::string> texts_;
    std::vector<SavedAttributes> attributes_;
    std::weak_ptr<DialogTree::Pool> pool_;
    DialogNode* subject_ = nullptr;
    DialogNode* alternate_ = nullptr;
    bool subjectSet_ = false;
    DialogNode* place_ = nullptr;          // where the subject stood when it last went out
    bool applied_ = true;
    std::size_t heldWhenApplied_ = 0;      // bytes of the subtrees it took out
    std::size_t heldWhenReverted_ = 0;     // bytes of the nodes it inserted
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
