#include "core/DialogTree.h"

#include "core/NodeGrammar.h"

#include <utility>

namespace core {

using grammar::isDialogShort;
using grammar::isRoot;

// ---------------------------------------------------------------- node

DialogNode* DialogNode::nextInTreeOrder() const
{
    if (firstChild_)
        return firstChild_;
    for (const DialogNode* n = this; n; n = n->parent_)
        if (n->next_)
            return n->next_;
    return nullptr;
}

const DialogNode* DialogNode::lastDescendant() const
{
    const DialogNode* n = this;
    while (n->lastChild_)
        n = n->lastChild_;
    return n;
}

DialogNode* DialogNode::childAt(int row) const
{
    if (row < 0 || row >= childCount_)
        return nullptr;
    DialogNode* c = firstChild_;
    while (row-- > 0)
        c = c->next_;
    return c;
}

// ---------------------------------------------------------------- node storage

// Nodes live in blocks so that a large conversation costs no allocation per node.
struct DialogTree::Pool {
    static constexpr std::size_t kBlock = 4096;
    std::vector<std::unique_ptr<DialogNode[]>> blocks;
    std::size_t usedInLast = kBlock;
    DialogNode* freeList = nullptr;

    DialogNode* get()
    {
        if (freeList) {
            DialogNode* n = freeList;
            freeList = n->next_;
            n->next_ = nullptr;
            return n;
        }
        if (usedInLast == kBlock) {
            blocks.emplace_back(new DialogNode[kBlock]);
            usedInLast = 0;
        }
        return &blocks.back()[usedInLast++];
    }

    void put(DialogNode* n)
    {
        std::string().swap(n->text_);
        *n = DialogNode();
        n->next_ = freeList;
        freeList = n;
    }
};

DialogNode* DialogTree::allocate() { return pool_->get(); }
void DialogTree::release(DialogNode* node) { pool_->put(node); }

// ---------------------------------------------------------------- tree

DialogTree::DialogTree() : pool_(std::make_unique<Pool>()) {}
DialogTree::~DialogTree() = default;

DialogTree::DialogTree(DialogTree&& other) noexcept : pool_(std::make_unique<Pool>())
{
    *this = std::move(other);
}

DialogTree& DialogTree::operator=(DialogTree&& other) noexcept
{
    if (this == &other)
        return *this;
    std::swap(pool_, other.pool_);
    std::swap(firstTop_, other.firstTop_);
    std::swap(lastTop_, other.lastTop_);
    std::swap(lastNode_, other.lastNode_);
    std::swap(topCount_, other.topCount_);
    std::swap(count_, other.count_);
    std::swap(counter_, other.counter_);
    std::swap(counted_, other.counted_);
    std::swap(topRowsDirty_, other.topRowsDirty_);
    std::swap(needFull_, other.needFull_);
    std::swap(pending_, other.pending_);
    std::swap(indexValid_, other.indexValid_);
    std::swap(index_, other.index_);
    return *this;
}

DialogNode* DialogTree::topLevelAt(int row) const
{
    if (row < 0 || row >= topCount_)
        return nullptr;
    DialogNode* n = firstTop_;
    while (row-- > 0)
        n = n->next_;
    return n;
}

DialogNode* DialogTree::nodeAt(int treeIndex) const
{
    if (treeIndex < 0 || treeIndex >= count_)
        return nullptr;
    if (!indexValid_) {
        index_.clear();
        index_.reserve(static_cast<std::size_t>(count_));
        int i = 0;
        for (DialogNode* n = firstTop_; n; n = n->nextInTreeOrder()) {
            n->treeIndex_ = i++;
            index_.push_back(n);
        }
        indexValid_ = true;
    }
    return index_[static_cast<std::size_t>(treeIndex)];
}

int DialogTree::treeIndexOf(const DialogNode* node) const
{
    if (!node)
        return -1;
    if (!indexValid_)
        nodeAt(0);
    return node->treeIndex_;
}

int DialogTree::levelOf(const DialogNode* node)
{
    int level = 0;
    for (const DialogNode* p = node ? node->parent_ : nullptr; p; p = p->parent_)
        ++level;
    return level;
}

void DialogTree::ensureRows(const DialogNode* parent) const
{
    bool& dirty = parent ? const_cast<DialogNode*>(parent)->rowsDirty_ : topRowsDirty_;
    if (!dirty)
        return;
    int row = 0;
    for (DialogNode* c = parent ? parent->firstChild_ : firstTop_; c; c = c->next_)
        c->row_ = row++;
    dirty = false;
}

int DialogTree::indexAmongSiblings(const DialogNode* node) const
{
    if (!node)
        return -1;
    ensureRows(node->parent_);
    return node->row_;
}

DialogNode* DialogTree::firstSibling(const DialogNode* node) const
{
    if (!node)
        return nullptr;
    return node->parent_ ? node->parent_->firstChild_ : firstTop_;
}

DialogNode* DialogTree::prevSibling(const DialogNode* node) const
{
    DialogNode* prev = nullptr;
    for (DialogNode* c = firstSibling(node); c && c != node; c = c->next_)
        prev = c;
    return prev;
}

// ---------------------------------------------------------------- renumbering

void DialogTree::markPending(DialogNode* node, bool atEnd, bool wasCounted)
{
    if (node->pending_)
        return;  // keeps what it was when it first changed
    node->pending_ = true;
    node->pendingAtEnd_ = atEnd;
    node->wasCounted_ = wasCounted;
    pending_.push_back(node);
}

void DialogTree::notifyChanged(std::vector<DialogNode*>& changed)
{
    if (observer_ && !changed.empty())
        observer_->nodesChanged(changed);
}

namespace {

// What the renumbering does to one node: a dialog gets its number and bold, "Root" bold.
// Returns whether the node changed.
bool renumberNode(bool isCountedDialog, std::int32_t number, std::string& text, bool& bold)
{
    bool touched = false;
    if (isCountedDialog) {
        // "Dialog" and the number, compared in place: most dialogs already read so.
        char digits[16];
        char* end = digits + sizeof digits;
        char* p = end;
        for (std::uint32_t v = static_cast<std::uint32_t>(number); p == end || v != 0; v /= 10)
            *--p = static_cast<char>('0' + v % 10);
        const std::size_t n = static_cast<std::size_t>(end - p);
        if (text.size() != 6 + n || text.compare(0, 6, "Dialog") != 0 || text.compare(6, n, p, n) != 0) {
            text.assign("Dialog", 6);
            text.append(p, n);
            touched = true;
        }
        if (!bold) {
            bold = true;
            touched = true;
        }
    }
    if (isRoot(text) && !bold) {
        bold = true;
        touched = true;
    }
    return touched;
}

} // namespace

void DialogTree::finishRenumbering(std::int32_t count, std::vector<DialogNode*>& changed)
{
    for (DialogNode* n : pending_)
        n->pending_ = n->pendingAtEnd_ = n->wasCounted_ = false;
    pending_.clear();
    needFull_ = false;
    counted_ = count;
    counter_ = count;
    notifyChanged(changed);
}

void DialogTree::fullRenumber()
{
    std::vector<DialogNode*> changed;
    std::int32_t count = 0;
    for (DialogNode* n = firstTop_; n; n = n->nextInTreeOrder()) {
        const bool dialog = n->dialogText_;
        if (dialog)
            ++count;
        if (renumberNode(dialog, count, n->text_, n->bold_) && observer_)
            changed.push_back(n);
    }
    finishRenumbering(count, changed);
}

void DialogTree::refreshlist()
{
    if (needFull_) {
        fullRenumber();
        return;
    }
    // Only the nodes created or edited since the last renumbering can change its outcome.
    // A dialog created as the last node in tree order takes the next number; any other
    // change to which nodes count as dialogs shifts numbers and needs the whole walk.
    std::vector<DialogNode*> changed;
    std::int32_t count = counted_;
    for (DialogNode* n : pending_) {
        const bool dialog = n->dialogText_;
        if (!n->pendingAtEnd_ && (dialog || n->wasCounted_)) {
            fullRenumber();
            return;
        }
        if (dialog)
            ++count;
        if (renumberNode(dialog, count, n->text_, n->bold_))
            changed.push_back(n);
    }
    finishRenumbering(count, changed);
}

bool DialogTree::subtreeHasCountedDialog(const DialogNode* node) const
{
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
        if (n->pending_ ? n->wasCounted_ : n->dialogText_)
            return true;
    }
    return false;
}

void DialogTree::dropPendingIn(const DialogNode* subtree)
{
    if (pending_.empty())
        return;
    std::size_t keep = 0;
    for (DialogNode* n : pending_) {
        bool inside = false;
        for (const DialogNode* a = n; a; a = a->parent_)
            if (a == subtree) {
                inside = true;
                break;
            }
        if (!inside)
            pending_[keep++] = n;
    }
    pending_.resize(keep);
}

// ---------------------------------------------------------------- structure

void DialogTree::link(DialogNode* parent, DialogNode* node)
{
    node->parent_ = parent;
    node->next_ = nullptr;
    if (parent) {
        node->row_ = parent->childCount_;
        if (parent->lastChild_)
            parent->lastChild_->next_ = node;
        else
            parent->firstChild_ = node;
        parent->lastChild_ = node;
        ++parent->childCount_;
    } else {
        node->row_ = topCount_;
        if (lastTop_)
            lastTop_->next_ = node;
        else
            firstTop_ = node;
        lastTop_ = node;
        ++topCount_;
    }
}

void DialogTree::unlink(DialogNode* node)
{
    DialogNode* parent = node->parent_;
    DialogNode* prev = prevSibling(node);
    DialogNode*& first = parent ? parent->firstChild_ : firstTop_;
    DialogNode*& last = parent ? parent->lastChild_ : lastTop_;
    if (prev)
        prev->next_ = node->next_;
    else
        first = node->next_;
    if (last == node)
        last = prev;
    if (parent) {
        --parent->childCount_;
        parent->rowsDirty_ = true;
    } else {
        --topCount_;
        topRowsDirty_ = true;
    }
    node->parent_ = nullptr;
    node->next_ = nullptr;
}

DialogNode* DialogTree::insertLast(DialogNode* parent, std::string text)
{
    // The node-creation event: renumber before the new node exists.
    refreshlist();

    const int row = parent ? parent->childCount_ : topCount_;
    if (observer_)
        observer_->beginInsert(parent, row);
    DialogNode* node = allocate();
    node->text_ = std::move(text);
    node->dialogText_ = isDialogShort(node->text_);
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
    markPending(node, atEnd, false);
    if (observer_)
        observer_->endInsert(node);
    return node;
}

bool DialogTree::onLastPath(const DialogNode* node) const
{
    for (const DialogNode* n = lastNode_; n; n = n->parent_)
        if (n == node)
            return true;
    return false;
}

DialogNode* DialogTree::addTopLevel(const std::string& text) { return insertLast(nullptr, text); }

DialogNode* DialogTree::addSibling(DialogNode* sibling, const std::string& text)
{
    return insertLast(sibling ? sibling->parent_ : nullptr, text);
}

DialogNode* DialogTree::addChild(DialogNode* parent, const std::string& text)
{
    return insertLast(parent, text);
}

void DialogTree::freeSubtree(DialogNode* node)
{
    // Iterative, so a deep chain cannot exhaust the stack.
    std::vector<DialogNode*> stack{node};
    while (!stack.empty()) {
        DialogNode* n = stack.back();
        stack.pop_back();
        for (DialogNode* c = n->firstChild_; c; c = c->next_)
            stack.push_back(c);
        --count_;
        release(n);
    }
}

void DialogTree::remove(DialogNode* node)
{
    if (!node)
        return;
    if (subtreeHasCountedDialog(node))
        needFull_ = true;
    dropPendingIn(node);
    if (observer_)
        observer_->beginRemove(node);
    const bool holdsLast = onLastPath(node);
    unlink(node);
    freeSubtree(node);
    if (holdsLast)
        resetLastNode();
    invalidateIndex();
    if (observer_)
        observer_->endRemove();
}

void DialogTree::removeChildren(DialogNode* node)
{
    if (!node)
        return;
    while (node->firstChild_)
        remove(node->lastChild_);
}

void DialogTree::moveBefore(DialogNode* node, DialogNode* target)
{
    if (!node || !target)
        return;
    for (const DialogNode* a = target; a; a = a->parent_)
        if (a == node)
            return;  // target is the node itself or lies in its subtree
    if (node->next_ == target)
        return;  // already stands there
    DialogNode* newParent = target->parent_;
    if (observer_)
        observer_->beginMove(node, newParent, indexAmongSiblings(target));
    unlink(node);
    // Link node right before target.
    DialogNode* prev = prevSibling(target);
    node->parent_ = newParent;
    node->next_ = target;
    if (prev)
        prev->next_ = node;
    else if (newParent)
        newParent->firstChild_ = node;
    else
        firstTop_ = node;
    if (newParent) {
        ++newParent->childCount_;
        newParent->rowsDirty_ = true;
    } else {
        ++topCount_;
        topRowsDirty_ = true;
    }
    needFull_ = true;
    invalidateIndex();
    resetLastNode();
    if (observer_)
        observer_->endMove();
}

void DialogTree::clear()
{
    if (observer_)
        observer_->beginReset();
    pool_ = std::make_unique<Pool>();
    firstTop_ = lastTop_ = lastNode_ = nullptr;
    topCount_ = count_ = 0;
    counted_ = 0;
    topRowsDirty_ = false;
    needFull_ = false;
    pending_.clear();
    invalidateIndex();
    if (observer_)
        observer_->endReset();
}

void DialogTree::replaceWith(DialogTree&& other)
{
    if (observer_)
        observer_->beginReset();
    TreeObserver* keep = observer_;
    *this = std::move(other);
    observer_ = keep;
    other.clear();
    if (observer_)
        observer_->endReset();
}

// ---------------------------------------------------------------- attributes

void DialogTree::setText(DialogNode* node, const std::string& text)
{
    if (!node || node->text_ == text)
        return;
    markPending(node, false, node->dialogText_);
    node->text_ = text;
    node->dialogText_ = isDialogShort(node->text_);
    if (observer_) {
        std::vector<DialogNode*> one{node};
        observer_->nodesChanged(one);
    }
}

void DialogTree::setAttributes(DialogNode* node, std::int32_t image, std::int32_t selected, std::int32_t state,
                               std::int32_t overlay, std::uint32_t data)
{
    if (!node)
        return;
    node->imageIndex_ = image;
    node->selectedIndex_ = selected;
    node->stateIndex_ = state;
    node->overlayIndex_ = overlay;
    node->data_ = data;
}

void DialogTree::SetNodeBoldState(DialogNode* node, bool on)
{
    if (!node || node->bold_ == on)
        return;
    node->bold_ = on;
    if (observer_) {
        std::vector<DialogNode*> one{node};
        observer_->nodesChanged(one);
    }
}

// ---------------------------------------------------------------- look-ups

DialogNode* getparentnode(const DialogNode* node)
{
    DialogNode* p = node ? node->parent() : nullptr;
    while (p && !grammar::isDialog(p->text()) && p->parent())
        p = p->parent();
    return p;
}

int dlgnumber(const DialogTree& tree, std::int32_t n)
{
    const std::string wanted = grammar::dialogText(n);
    int found = -1;
    int i = 0;
    for (DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder(), ++i)
        if (node->text() == wanted)
            found = i;
    return found;
}

DialogNode* lastlvl0node(const DialogTree& tree) { return tree.lastTopLevel(); }

} // namespace core
