// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The node storage of a conversation tree (core/DialogTree.h): the nodes, their links, their
// texts, creation and removal, tree order and the tree index. It knows nothing of dialogs,
// renumbering, observers or recording; DialogTree puts those around it.
//
// Nodes live in blocks (no allocation per node) and their texts in the storage's TextArena.
// A node is 72 bytes: siblings form a ring through next_ (the last sibling's next_ is the
// first sibling, and a flag marks the last), so a node needs no first-child link.
#include "core/TextArena.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace core {

class DialogNumbering;
class DialogTree;
class NodeStore;
class TreeChange;

// The raw attributes of a node as the file stores them.
struct NodeAttributes {
    std::int32_t image = 0;
    std::int32_t selected = 0;
    std::int32_t state = -1;
    std::int32_t overlay = -1;
    std::uint32_t data = 0;
};

class DialogNode {
public:
    DialogNode()
        : bold_(false), rowsDirty_(false), pending_(false), pendingAtEnd_(false), wasCounted_(false),
          dialogText_(false), detached_(false), lastSibling_(false), free_(false)
    {
    }

    // The text stays valid until the tree changes a text or removes a node (which may
    // compact the tree's texts); copy it to keep it across such changes.
    std::string_view text() const { return std::string_view(text_, size_); }
    std::int32_t imageIndex() const { return imageIndex_; }
    std::int32_t selectedIndex() const { return selectedIndex_; }
    std::int32_t stateIndex() const { return stateIndex_; }
    std::int32_t overlayIndex() const { return overlayIndex_; }
    std::uint32_t data() const { return data_; }
    bool bold() const { return bold_; }

    DialogNode* parent() const { return parent_; }
    DialogNode* firstChild() const { return lastChild_ ? lastChild_->next_ : nullptr; }
    DialogNode* lastChild() const { return lastChild_; }
    DialogNode* nextSibling() const { return lastSibling_ ? nullptr : next_; }
    int childCount() const { return childCount_; }
    bool hasChildren() const { return childCount_ > 0; }
    // Next node in tree order (depth-first pre-order), or null after the last.
    DialogNode* nextInTreeOrder() const
    {
        if (lastChild_)
            return lastChild_->next_;
        for (const DialogNode* n = this; n; n = n->parent_)
            if (!n->lastSibling_)
                return n->next_;
        return nullptr;
    }
    // The last node of this node's subtree in tree order (the node itself when it is a leaf).
    const DialogNode* lastDescendant() const
    {
        const DialogNode* n = this;
        while (n->lastChild_)
            n = n->lastChild_;
        return n;
    }
    // The node's child at position row, or null. O(row).
    DialogNode* childAt(int row) const;

private:
    friend class DialogNumbering;
    friend class DialogTree;
    friend class NodeStore;
    friend class TreeChange;
    char* text_ = nullptr;        // in the tree's TextArena
    DialogNode* parent_ = nullptr;
    DialogNode* lastChild_ = nullptr;
    DialogNode* next_ = nullptr;  // next sibling; the last sibling's is the first (a ring)
    std::uint32_t size_ = 0;      // of the text
    std::int32_t imageIndex_ = 0;
    std::int32_t selectedIndex_ = 0;
    std::int32_t stateIndex_ = -1;
    std::int32_t overlayIndex_ = -1;
    std::uint32_t data_ = 0;
    std::int32_t childCount_ = 0;
    std::int32_t row_ = 0;        // index among siblings, valid unless the parent's rowsDirty_ is set
    std::int32_t treeIndex_ = 0;  // valid while the tree's index is valid
    bool bold_ : 1;
    bool rowsDirty_ : 1;          // rows of this node's children need recounting
    bool pending_ : 1;            // waits for the next renumbering
    bool pendingAtEnd_ : 1;       // created as the last node in tree order
    bool wasCounted_ : 1;         // pending text change of a node the last renumbering counted
    bool dialogText_ : 1;         // the text begins with "Di" (kept with the node, so the
                                  // renumbering's walk need not read texts)
    bool detached_ : 1;           // taken out of the tree by a recorded change, kept by it
    bool lastSibling_ : 1;        // next_ leads back to the first sibling
    bool free_ : 1;               // in the storage's free list
};

class NodeStore {
public:
    // The blocks of nodes and the texts, shared with the recorded changes that hold nodes
    // out of the tree, so that they can tell whether those nodes still exist.
    struct Storage;

    NodeStore();
    ~NodeStore();
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;
    // Swaps the contents.
    void swap(NodeStore& other) noexcept;

    // --- reading ---
    int count() const { return count_; }
    DialogNode* firstTop() const { return lastTop_ ? lastTop_->next_ : nullptr; }
    DialogNode* lastTop() const { return lastTop_; }
    int topCount() const { return topCount_; }
    DialogNode* topLevelAt(int row) const;
    DialogNode* lastNode() const { return lastNode_; }
    DialogNode* nodeAt(int treeIndex) const;
    int treeIndexOf(const DialogNode* node) const;
    int indexAmongSiblings(const DialogNode* node) const;
    DialogNode* firstSibling(const DialogNode* node) const;
    DialogNode* prevSibling(const DialogNode* node) const;  // O(index among siblings)
    // The first child of parent (null: of the top level), and the last.
    DialogNode* firstChildOf(const DialogNode* parent) const { return parent ? parent->firstChild() : firstTop(); }
    DialogNode* lastChildOf(const DialogNode* parent) const { return parent ? parent->lastChild_ : lastTop_; }
    // The node right after prev among the children of parent (prev null: the first child).
    DialogNode* follower(const DialogNode* parent, const DialogNode* prev) const
    {
        return prev ? prev->nextSibling() : firstChildOf(parent);
    }
    // Whether node is the last node in tree order or one of its ancestors. O(1) amortised
    // while nodes are appended in tree order.
    bool onLastPath(const DialogNode* node) const;
    // Whether node stands in the tree (false for nodes held out of it).
    bool contains(const DialogNode* node) const;

    // --- changing ---
    // A new node with this text standing nowhere yet.
    DialogNode* create(std::string_view text);
    // Links node as the last child of parent (null: top level); returns whether it became
    // the last node in tree order. The tree index grows with it when it did.
    bool append(DialogNode* parent, DialogNode* node);
    // Takes node with its subtree out of the tree; returns the number of nodes it holds and,
    // when bytes is given, the memory they take.
    int detach(DialogNode* node, std::size_t* bytes);
    // Puts a subtree that stands nowhere back, as the child of parent right after prev.
    void attach(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount);
    // Moves node so it stands as the child of parent right after prev.
    void relocate(DialogNode* node, DialogNode* parent, DialogNode* prev);
    // Frees a subtree that stands in no tree.
    static void releaseSubtree(Storage& storage, DialogNode* node);
    // Replaces node's text (text may be a view of any node's text).
    void setText(DialogNode* node, std::string_view text);
    // Drops every node.
    void clear();

    // Made at its first use, so that a tree that never holds a node costs no allocation.
    const std::shared_ptr<Storage>& storage() const;
    // Memory a node takes with its text.
    static std::size_t nodeBytes(const DialogNode* node) { return sizeof(DialogNode) + node->size_; }
    // The texts' arena, for inspection.
    const TextArena& texts() const;

private:
    void link(DialogNode* parent, DialogNode* node);
    void unlink(DialogNode* node);
    void linkAfter(DialogNode* node, DialogNode* parent, DialogNode* prev);
    void ensureRows(const DialogNode* parent) const;
    void invalidateIndex() const
    {
        indexValid_ = false;
        index_.clear();
        index_.shrink_to_fit();
    }
    void resetLastNode() { lastNode_ = lastTop_ ? const_cast<DialogNode*>(lastTop_->lastDescendant()) : nullptr; }

    mutable std::shared_ptr<Storage> storage_;
    DialogNode* lastTop_ = nullptr;
    DialogNode* lastNode_ = nullptr;   // the last node in tree order
    int topCount_ = 0;
    int count_ = 0;
    mutable bool topRowsDirty_ = false;
    mutable bool indexValid_ = false;
    mutable std::vector<DialogNode*> index_;
};

} // namespace core
