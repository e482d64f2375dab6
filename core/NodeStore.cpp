// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NodeStore.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace core {

static_assert(sizeof(void*) != 8 || sizeof(DialogNode) <= 72, "a node grew");

DialogNode* DialogNode::childAt(int row) const
{
    if (row < 0 || row >= childCount_)
        return nullptr;
    DialogNode* c = firstChild();
    while (row-- > 0)
        c = c->next_;
    return c;
}

// ---------------------------------------------------------------- storage

// Nodes live in blocks so that a large conversation costs no allocation per node. The blocks
// grow from a small first one, so that a small tree costs little to make. A block is one
// allocation, its header followed by its nodes, and the blocks form a list; the first block
// lies in the storage itself. A node is constructed when it is first handed out.
struct NodeStore::Storage {
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;
    struct Block {
        Block* next = nullptr;
        std::size_t size = 0;
        std::size_t used = 0;
        DialogNode* nodes() { return reinterpret_cast<DialogNode*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(DialogNode) == 0, "nodes follow the header aligned");
    static_assert(std::is_trivially_destructible<DialogNode>::value, "blocks free nodes unrun");
    struct FirstBlock {
        Block head;
        alignas(DialogNode) unsigned char room[kFirstBlock * sizeof(DialogNode)];
    };
    static_assert(offsetof(FirstBlock, room) == sizeof(Block), "the first block's nodes follow its header");

    FirstBlock firstBlock;
    Block* last = &firstBlock.head;
    DialogNode* freeList = nullptr;
    TextArena texts;

    Storage() { firstBlock.head.size = kFirstBlock; }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    ~Storage()
    {
        for (Block* b = firstBlock.head.next; b;) {
            Block* next = b->next;
            b->~Block();
            ::operator delete(b);
            b = next;
        }
    }

    DialogNode* get()
    {
        if (freeList) {
            DialogNode* n = freeList;
            freeList = n->next_;
            *n = DialogNode();
            return n;
        }
        if (last->used == last->size) {
            const std::size_t size = std::min(2 * last->size, kLargestBlock);
            Block* b = new (::operator new(sizeof(Block) + size * sizeof(DialogNode))) Block;
            b->size = size;
            last->next = b;
            last = b;
        }
        return new (last->nodes() + last->used++) DialogNode();
    }

    void put(DialogNode* n)
    {
        texts.drop(n->size_);
        *n = DialogNode();
        n->free_ = true;
        n->next_ = freeList;
        freeList = n;
    }

    // Compacts the texts once the bytes no node uses outweigh the used ones. Every node that
    // is not free holds a text: those in the tree and those that recorded changes hold out.
    void compactIfWorthIt()
    {
        if (!texts.wantsCompaction())
            return;
        texts.compact([this](auto&& move) {
            for (Block* b = &firstBlock.head; b; b = b->next)
                for (std::size_t i = 0; i < b->used; ++i) {
                    DialogNode& n = b->nodes()[i];
                    if (!n.free_ && n.size_ > 0)
                        move(n.text_, n.size_);
                }
        });
    }
};

NodeStore::NodeStore() = default;
NodeStore::~NodeStore() = default;

void NodeStore::swap(NodeStore& other) noexcept
{
    std::swap(storage_, other.storage_);
    std::swap(lastTop_, other.lastTop_);
    std::swap(lastNode_, other.lastNode_);
    std::swap(topCount_, other.topCount_);
    std::swap(count_, other.count_);
    std::swap(topRowsDirty_, other.topRowsDirty_);
    std::swap(indexValid_, other.indexValid_);
    std::swap(index_, other.index_);
}

const std::shared_ptr<NodeStore::Storage>& NodeStore::storage() const
{
    if (!storage_)
        storage_ = std::make_shared<Storage>();
    return storage_;
}

const TextArena& NodeStore::texts() const { return storage()->texts; }

// ---------------------------------------------------------------- reading

DialogNode* NodeStore::topLevelAt(int row) const
{
    if (row < 0 || row >= topCount_)
        return nullptr;
    DialogNode* n = firstTop();
    while (row-- > 0)
        n = n->next_;
    return n;
}

DialogNode* NodeStore::nodeAt(int treeIndex) const
{
    if (treeIndex < 0 || treeIndex >= count_)
        return nullptr;
    if (!indexValid_) {
        index_.clear();
        index_.reserve(static_cast<std::size_t>(count_));
        int i = 0;
        for (DialogNode* n = firstTop(); n; n = n->nextInTreeOrder()) {
            n->treeIndex_ = i++;
            index_.push_back(n);
        }
        indexValid_ = true;
    }
    return index_[static_cast<std::size_t>(treeIndex)];
}

int NodeStore::treeIndexOf(const DialogNode* node) const
{
    if (!node)
        return -1;
    if (!indexValid_)
        nodeAt(0);
    return node->treeIndex_;
}

void NodeStore::ensureRows(const DialogNode* parent) const
{
    bool dirty = parent ? parent->rowsDirty_ : topRowsDirty_;
    if (!dirty)
        return;
    int row = 0;
    for (DialogNode* c = firstChildOf(parent); c; c = c->nextSibling())
        c->row_ = row++;
    if (parent)
        const_cast<DialogNode*>(parent)->rowsDirty_ = false;
    else
        topRowsDirty_ = false;
}

int NodeStore::indexAmongSiblings(const DialogNode* node) const
{
    if (!node)
        return -1;
    ensureRows(node->parent_);
    return node->row_;
}

DialogNode* NodeStore::firstSibling(const DialogNode* node) const
{
    return node ? firstChildOf(node->parent_) : nullptr;
}

DialogNode* NodeStore::prevSibling(const DialogNode* node) const
{
    DialogNode* prev = nullptr;
    for (DialogNode* c = firstSibling(node); c && c != node; c = c->nextSibling())
        prev = c;
    return prev;
}

bool NodeStore::onLastPath(const DialogNode* node) const
{
    for (const DialogNode* n = lastNode_; n; n = n->parent_)
        if (n == node)
            return true;
    return false;
}

bool NodeStore::contains(const DialogNode* node) const
{
    if (!node)
        return false;
    while (node->parent_)
        node = node->parent_;
    return !node->detached_;
}

// ---------------------------------------------------------------- links

void NodeStore::link(DialogNode* parent, DialogNode* node)
{
    DialogNode*& last = parent ? parent->lastChild_ : lastTop_;
    std::int32_t& count = parent ? parent->childCount_ : topCount_;
    node->parent_ = parent;
    node->row_ = count;
    if (last) {
        node->next_ = last->next_;
        last->next_ = node;
        last->lastSibling_ = false;
    } else {
        node->next_ = node;
    }
    node->lastSibling_ = true;
    last = node;
    ++count;
}

void NodeStore::unlink(DialogNode* node)
{
    DialogNode* parent = node->parent_;
    DialogNode* prev = prevSibling(node);
    DialogNode*& last = parent ? parent->lastChild_ : lastTop_;
    if (node->next_ == node) {
        last = nullptr;  // the only child
    } else {
        // In the ring, the last sibling stands before the first.
        (prev ? prev : last)->next_ = node->next_;
        if (last == node) {
            last = prev;
            prev->lastSibling_ = true;
        }
    }
    if (parent) {
        --parent->childCount_;
        parent->rowsDirty_ = true;
    } else {
        --topCount_;
        topRowsDirty_ = true;
    }
    node->parent_ = nullptr;
    node->next_ = nullptr;
    node->lastSibling_ = false;
}

void NodeStore::linkAfter(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    DialogNode*& last = parent ? parent->lastChild_ : lastTop_;
    node->parent_ = parent;
    node->lastSibling_ = false;
    if (!last) {
        node->next_ = node;
        node->lastSibling_ = true;
        last = node;
    } else {
        DialogNode* before = prev ? prev : last;  // a new first child follows the last in the ring
        node->next_ = before->next_;
        before->next_ = node;
        if (prev == last) {
            prev->lastSibling_ = false;
            node->lastSibling_ = true;
            last = node;
        }
    }
    if (parent) {
        ++parent->childCount_;
        parent->rowsDirty_ = true;
    } else {
        ++topCount_;
        topRowsDirty_ = true;
    }
}

// ---------------------------------------------------------------- changing

DialogNode* NodeStore::create(std::string_view text)
{
    Storage& s = *storage();
    DialogNode* node = s.get();
    node->text_ = s.texts.add(text);
    node->size_ = static_cast<std::uint32_t>(text.size());
    return node;
}

bool NodeStore::append(DialogNode* parent, DialogNode* node)
{
    link(parent, node);
    ++count_;
    // The new node is the last in tree order when its parent was the last node or one of
    // that node's ancestors (a top-level node is always last).
    const bool atEnd = !parent || onLastPath(parent);
    if (atEnd)
        lastNode_ = node;
    if (indexValid_ && atEnd) {
        node->treeIndex_ = static_cast<int>(index_.size());
        index_.push_back(node);
    } else if (indexValid_) {
        invalidateIndex();
    }
    return atEnd;
}

int NodeStore::detach(DialogNode* node, std::size_t* bytes)
{
    int nodes = 0;
    std::size_t held = 0;
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
        ++nodes;
        held += nodeBytes(n);
    }
    if (bytes)
        *bytes = held;
    const bool holdsLast = onLastPath(node);
    unlink(node);
    count_ -= nodes;
    if (holdsLast) {
        resetLastNode();
        // The subtree was the end of the tree order: the index just loses its tail.
        if (indexValid_)
            index_.resize(index_.size() - static_cast<std::size_t>(nodes));
    } else {
        invalidateIndex();
    }
    return nodes;
}

void NodeStore::attach(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount)
{
    const bool atEnd = lastChildOf(parent) == prev && (!parent || onLastPath(parent));
    linkAfter(node, parent, prev);
    node->detached_ = false;
    count_ += nodeCount;
    if (atEnd && indexValid_) {
        const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
        for (DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
            n->treeIndex_ = static_cast<int>(index_.size());
            index_.push_back(n);
        }
    } else if (!atEnd) {
        invalidateIndex();
    }
    resetLastNode();
}

void NodeStore::relocate(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    unlink(node);
    linkAfter(node, parent, prev);
    invalidateIndex();
    resetLastNode();
}

void NodeStore::releaseSubtree(Storage& storage, DialogNode* node)
{
    // Iterative, so a deep chain cannot exhaust the stack.
    std::vector<DialogNode*> stack{node};
    while (!stack.empty()) {
        DialogNode* n = stack.back();
        stack.pop_back();
        for (DialogNode* c = n->firstChild(); c; c = c->nextSibling())
            stack.push_back(c);
        storage.put(n);
    }
    storage.compactIfWorthIt();
}

void NodeStore::setText(DialogNode* node, std::string_view text)
{
    Storage& s = *storage();
    const auto size = static_cast<std::uint32_t>(text.size());
    if (size <= node->size_) {
        // In place: nobody else reads these bytes (text may overlap them).
        if (size > 0)
            std::memmove(node->text_, text.data(), size);
        s.texts.drop(node->size_ - size);
        if (size == 0)
            node->text_ = nullptr;
    } else {
        // Copied before the old bytes count as dead, so text may be the node's own.
        char* at = s.texts.add(text);
        s.texts.drop(node->size_);
        node->text_ = at;
    }
    node->size_ = size;
    s.compactIfWorthIt();
}

void NodeStore::clear()
{
    storage_.reset();  // changes that hold nodes of the old storage see that it is gone
    lastTop_ = lastNode_ = nullptr;
    topCount_ = count_ = 0;
    topRowsDirty_ = false;
    invalidateIndex();
}

} // namespace core
