// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DialogTree.h"

#include "core/NodeGrammar.h"

#include <algorithm>
#include <limits>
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

// Nodes live in blocks so that a large conversation costs no allocation per node. The blocks
// grow from a small first one, so that a small tree costs little to make.
struct DialogTree::Pool {
    static constexpr std::size_t kFirstBlock = 16;
    static constexpr std::size_t kLargestBlock = 4096;
    std::vector<std::unique_ptr<DialogNode[]>> blocks;
    std::size_t lastBlock = 0;  // nodes in the last block
    std::size_t usedInLast = 0;
    DialogNode* freeList = nullptr;

    DialogNode* get()
    {
        if (freeList) {
            DialogNode* n = freeList;
            freeList = n->next_;
            n->next_ = nullptr;
            return n;
        }
        if (usedInLast == lastBlock) {
            lastBlock = lastBlock == 0 ? kFirstBlock : std::min(2 * lastBlock, kLargestBlock);
            blocks.emplace_back(new DialogNode[lastBlock]);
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

namespace {

// Heap bytes of a text beyond the string object itself (short texts live inside it).
std::size_t textHeapBytes(const std::string& text)
{
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

} // namespace

// ---------------------------------------------------------------- tree

DialogTree::DialogTree() : pool_(std::make_shared<Pool>()) {}
DialogTree::~DialogTree() = default;

DialogTree::DialogTree(DialogTree&& other) noexcept : pool_(std::make_shared<Pool>())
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
    ++unrecordedEdits_;
    ++other.unrecordedEdits_;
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

// The number of a text that reads "Dialog" followed by a number as integer-to-text writes
// it, or -1 for any other text.
std::int64_t plainDialogNumber(const std::string& text)
{
    if (text.size() <= 6 || text.size() > 16 || text.compare(0, 6, "Dialog") != 0)
        return -1;
    if (text[6] == '0' && text.size() > 7)
        return -1;
    std::int64_t value = 0;
    for (std::size_t i = 6; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value <= std::numeric_limits<std::int32_t>::max() ? value : -1;
}

} // namespace

// What the renumbering does to one node: a dialog gets its number and bold, "Root" bold.
// Returns whether the node changed.
bool DialogTree::renumberNode(DialogNode* node, bool isCountedDialog, std::int32_t number, bool inWalk)
{
    std::string& text = node->text_;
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
            if (recording_) {
                // A dialog number needs no saved text, and the dialogs after an inserted,
                // deleted or moved one all shift by the same amount: one record for the run.
                const std::int64_t before = plainDialogNumber(text);
                if (before >= 0) {
                    const auto shift = static_cast<std::int32_t>(before - number);
                    TreeChange& c = *recording_;
                    if (inWalk && c.runEnd_ == number - 1 && !c.records_.empty() && c.records_.back().kind == TreeChange::Record::Numbers
                        && c.records_.back().value == shift) {
                        c.records_.back().parent = node;
                    } else {
                        c.add({TreeChange::Record::Numbers, false, shift, node, node});
                    }
                    if (inWalk)
                        c.runEnd_ = number;
                } else {
                    recording_->texts_.push_back(std::move(text));
                    recording_->add({TreeChange::Record::Text, false,
                                     static_cast<std::int32_t>(recording_->texts_.size() - 1), node});
                }
            }
            text.assign("Dialog", 6);
            text.append(p, n);
            touched = true;
        }
        if (!node->bold_) {
            if (recording_)
                recording_->add({TreeChange::Record::Bold, false, 0, node});
            node->bold_ = true;
            touched = true;
        }
    }
    if (isRoot(text) && !node->bold_) {
        if (recording_)
            recording_->add({TreeChange::Record::Bold, false, 0, node});
        node->bold_ = true;
        touched = true;
    }
    if (touched)
        noteEdit();
    return touched;
}

void DialogTree::finishRenumbering(std::int32_t count, std::vector<DialogNode*>& changed)
{
    for (DialogNode* n : pending_)
        n->pending_ = n->pendingAtEnd_ = n->wasCounted_ = false;
    pending_.clear();
    needFull_ = false;
    counted_ = count;
    setDialogCounter(count);
    notifyChanged(changed);
}

void DialogTree::fullRenumber()
{
    if (recording_)
        recording_->runEnd_ = -1;
    std::vector<DialogNode*> changed;
    std::int32_t count = 0;
    for (DialogNode* n = firstTop_; n; n = n->nextInTreeOrder()) {
        const bool dialog = n->dialogText_;
        if (dialog)
            ++count;
        if (renumberNode(n, dialog, count, true) && observer_)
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
        if (renumberNode(n, dialog, count, false))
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
    noteEdit();

    const int row = parent ? parent->childCount_ : topCount_;
    if (observer_)
        observer_->beginInsert(parent, row);
    DialogNode* node = allocate();
    node->text_ = std::move(text);
    if (recording_) {
        recording_->add({TreeChange::Record::Insert, false, 0, node, parent});
        recording_->heldWhenReverted_ += sizeof(DialogNode) + textHeapBytes(node->text_);
    }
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

void DialogTree::releaseSubtree(Pool& pool, DialogNode* node)
{
    // Iterative, so a deep chain cannot exhaust the stack.
    std::vector<DialogNode*> stack{node};
    while (!stack.empty()) {
        DialogNode* n = stack.back();
        stack.pop_back();
        for (DialogNode* c = n->firstChild_; c; c = c->next_)
            stack.push_back(c);
        pool.put(n);
    }
}

int DialogTree::detach(DialogNode* node, std::size_t* bytes)
{
    int nodes = 0;
    std::size_t held = 0;
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
        ++nodes;
        if (bytes)
            held += sizeof(DialogNode) + textHeapBytes(n->text_);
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

void DialogTree::linkAfter(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    node->parent_ = parent;
    DialogNode*& first = parent ? parent->firstChild_ : firstTop_;
    DialogNode*& last = parent ? parent->lastChild_ : lastTop_;
    if (prev) {
        node->next_ = prev->next_;
        prev->next_ = node;
    } else {
        node->next_ = first;
        first = node;
    }
    if (last == prev)
        last = node;
    if (parent) {
        ++parent->childCount_;
        parent->rowsDirty_ = true;
    } else {
        ++topCount_;
        topRowsDirty_ = true;
    }
}

void DialogTree::attach(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount)
{
    if (observer_)
        observer_->beginAttach(parent, prev, node, nodeCount);
    const bool atEnd = (parent ? parent->lastChild_ : lastTop_) == prev && (!parent || onLastPath(parent));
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
    if (observer_)
        observer_->endAttach(node);
}

void DialogTree::relocate(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    DialogNode* follower = prev ? prev->next_ : (parent ? parent->firstChild_ : firstTop_);
    if (follower == node)
        return;  // already stands there
    const int destRow = follower ? indexAmongSiblings(follower) : (parent ? parent->childCount_ : topCount_);
    if (observer_)
        observer_->beginMove(node, parent, destRow);
    unlink(node);
    linkAfter(node, parent, prev);
    invalidateIndex();
    resetLastNode();
    if (observer_)
        observer_->endMove();
}

void DialogTree::remove(DialogNode* node)
{
    if (!node)
        return;
    if (subtreeHasCountedDialog(node))
        needFull_ = true;
    dropPendingIn(node);
    noteEdit();
    if (observer_)
        observer_->beginRemove(node);
    DialogNode* parent = node->parent_;
    DialogNode* prev = prevSibling(node);
    if (recording_) {
        // The subtree stays alive in the change, so that reverting it puts the same nodes back.
        std::size_t bytes = 0;
        const int nodes = detach(node, &bytes);
        node->detached_ = true;
        recording_->add({TreeChange::Record::Detach, false, nodes, node, parent, prev});
        recording_->heldWhenApplied_ += bytes;
    } else {
        detach(node, nullptr);
        releaseSubtree(*pool_, node);
    }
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
    noteEdit();
    if (recording_)
        recording_->add({TreeChange::Record::Move, false, 0, node, node->parent_, prevSibling(node)});
    relocate(node, target->parent_, prevSibling(target));
    needFull_ = true;
}

void DialogTree::clear()
{
    noteEdit();
    if (observer_)
        observer_->beginReset();
    pool_ = std::make_shared<Pool>();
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
    noteEdit();
    markPending(node, false, node->dialogText_);
    if (recording_) {
        recording_->texts_.push_back(std::move(node->text_));
        recording_->add({TreeChange::Record::Text, false, static_cast<std::int32_t>(recording_->texts_.size() - 1), node});
    }
    node->text_ = text;
    node->dialogText_ = isDialogShort(node->text_);
    if (observer_) {
        std::vector<DialogNode*> one{node};
        observer_->nodesChanged(one);
    }
}

void DialogTree::setImageIndex(DialogNode* node, std::int32_t value)
{
    if (!node || node->imageIndex_ == value)
        return;
    noteEdit();
    if (recording_)
        recording_->add({TreeChange::Record::Image, false, node->imageIndex_, node});
    node->imageIndex_ = value;
}

void DialogTree::setAttributes(DialogNode* node, std::int32_t image, std::int32_t selected, std::int32_t state,
                               std::int32_t overlay, std::uint32_t data)
{
    if (!node)
        return;
    if (node->imageIndex_ == image && node->selectedIndex_ == selected && node->stateIndex_ == state
        && node->overlayIndex_ == overlay && node->data_ == data)
        return;
    noteEdit();
    if (recording_) {
        recording_->attributes_.push_back(
            {node->imageIndex_, node->selectedIndex_, node->stateIndex_, node->overlayIndex_, node->data_});
        recording_->add({TreeChange::Record::Attributes, false,
                         static_cast<std::int32_t>(recording_->attributes_.size() - 1), node});
    }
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
    noteEdit();
    if (!on)
        markPending(node, false, node->dialogText_);  // the next renumbering makes it bold again
    if (recording_)
        recording_->add({TreeChange::Record::Bold, node->bold_, 0, node});
    node->bold_ = on;
    if (observer_) {
        std::vector<DialogNode*> one{node};
        observer_->nodesChanged(one);
    }
}

void DialogTree::setDialogCounter(std::int32_t value)
{
    if (counter_ == value)
        return;
    noteEdit();
    if (recording_)
        recording_->add({TreeChange::Record::Counter, false, counter_});
    counter_ = value;
}

bool DialogTree::contains(const DialogNode* node) const
{
    if (!node)
        return false;
    while (node->parent_)
        node = node->parent_;
    return !node->detached_;
}

// ---------------------------------------------------------------- recording

void DialogTree::startRecording(TreeChange& change)
{
    change = TreeChange();
    change.pool_ = pool_;
    recording_ = &change;
}

void DialogTree::stopRecording()
{
    TreeChange* change = recording_;
    recording_ = nullptr;
    if (!change || change->subjectSet_)
        return;
    // The subject: the first node inserted, taken out or moved, else the first node changed.
    for (const TreeChange::Record& r : change->records_) {
        if (r.kind == TreeChange::Record::Insert || r.kind == TreeChange::Record::Detach
            || r.kind == TreeChange::Record::Move) {
            change->subject_ = r.node;
            return;
        }
        if (!change->subject_)
            change->subject_ = r.node;
    }
}

void DialogTree::settleAfterApplying()
{
    // The change put back texts and nodes without the renumbering's bookkeeping: the next
    // renumbering walks the whole tree, which is what the bookkeeping stands for.
    for (DialogNode* n : pending_)
        n->pending_ = n->pendingAtEnd_ = n->wasCounted_ = false;
    pending_.clear();
    needFull_ = true;
    resetLastNode();
}

bool DialogTree::apply(TreeChange& change, bool forward)
{
    if (recording_ || applying_)
        return false;
    const std::shared_ptr<Pool> pool = change.pool_.lock();
    if (!pool || pool != pool_ || change.applied_ == forward)
        return false;
    applying_ = true;
    // Texts and bold states are announced once, at the end, for the nodes then in the tree:
    // after the structural changes, so that a view relays its rows out once.
    std::vector<DialogNode*> changed;
    // The subject's place, when it goes out of the tree: the node that then stands there,
    // else the one before it, else its parent.
    auto goingOut = [&](DialogNode* node, DialogNode* parent, DialogNode* prev) {
        if (node != change.subject_)
            return;
        DialogNode* follower = prev ? prev->next_ : (parent ? parent->firstChild_ : firstTop_);
        change.place_ = follower ? follower : prev ? prev : parent;
    };
    auto take = [&](TreeChange::Record& r, DialogNode* parent) {
        DialogNode* prev = prevSibling(r.node);
        if (observer_)
            observer_->beginRemove(r.node);
        detach(r.node, nullptr);
        r.node->detached_ = true;
        if (observer_)
            observer_->endRemove();
        goingOut(r.node, parent, prev);
    };
    auto step = [&](TreeChange::Record& r) {
        using R = TreeChange::Record;
        switch (r.kind) {
        case R::Insert:
            if (forward) {
                attach(r.node, r.parent, r.parent ? r.parent->lastChild_ : lastTop_, 1);
            } else {
                take(r, r.parent);
            }
            break;
        case R::Detach:
            if (forward) {
                take(r, r.parent);
            } else {
                attach(r.node, r.parent, r.prev, r.value);
            }
            break;
        case R::Move: {
            DialogNode* parent = r.node->parent_;
            DialogNode* prev = prevSibling(r.node);
            relocate(r.node, r.parent, r.prev);
            r.parent = parent;
            r.prev = prev;
            break;
        }
        case R::Text: {
            std::string& saved = change.texts_[static_cast<std::size_t>(r.value)];
            std::swap(r.node->text_, saved);
            r.node->dialogText_ = isDialogShort(r.node->text_);
            changed.push_back(r.node);
            break;
        }
        case R::Numbers: {
            const std::int64_t shift = forward ? -std::int64_t(r.value) : r.value;
            const DialogNode* end = r.parent->nextInTreeOrder();
            for (DialogNode* n = r.node; n != end; n = n->nextInTreeOrder()) {
                if (!n->dialogText_)
                    continue;
                n->text_ = grammar::dialogText(plainDialogNumber(n->text_) + shift);
                changed.push_back(n);
            }
            break;
        }
        case R::Bold: {
            const bool now = r.node->bold_;
            r.node->bold_ = r.flag;
            r.flag = now;
            changed.push_back(r.node);
            break;
        }
        case R::Image:
            std::swap(r.node->imageIndex_, r.value);
            break;
        case R::Attributes: {
            TreeChange::SavedAttributes& a = change.attributes_[static_cast<std::size_t>(r.value)];
            std::swap(r.node->imageIndex_, a.image);
            std::swap(r.node->selectedIndex_, a.selected);
            std::swap(r.node->stateIndex_, a.state);
            std::swap(r.node->overlayIndex_, a.overlay);
            std::swap(r.node->data_, a.data);
            break;
        }
        case R::Counter:
            std::swap(counter_, r.value);
            break;
        }
    };
    if (forward) {
        for (TreeChange::Record& r : change.records_)
            step(r);
    } else {
        for (auto it = change.records_.rbegin(); it != change.records_.rend(); ++it)
            step(*it);
    }
    std::size_t kept = 0;
    for (DialogNode* n : changed)
        if (contains(n))
            changed[kept++] = n;
    changed.resize(kept);
    notifyChanged(changed);
    change.applied_ = forward;
    applying_ = false;
    settleAfterApplying();
    return true;
}

// ---------------------------------------------------------------- changes

TreeChange::~TreeChange() { release(); }

TreeChange::TreeChange(TreeChange&& other) noexcept { *this = std::move(other); }

TreeChange& TreeChange::operator=(TreeChange&& other) noexcept
{
    if (this == &other)
        return *this;
    release();
    records_ = std::move(other.records_);
    texts_ = std::move(other.texts_);
    attributes_ = std::move(other.attributes_);
    pool_ = std::move(other.pool_);
    subject_ = other.subject_;
    alternate_ = other.alternate_;
    subjectSet_ = other.subjectSet_;
    place_ = other.place_;
    applied_ = other.applied_;
    heldWhenApplied_ = other.heldWhenApplied_;
    heldWhenReverted_ = other.heldWhenReverted_;
    other.records_.clear();
    other.texts_.clear();
    other.attributes_.clear();
    other.pool_.reset();
    other.subject_ = other.alternate_ = other.place_ = nullptr;
    other.subjectSet_ = false;
    other.applied_ = true;
    other.heldWhenApplied_ = other.heldWhenReverted_ = 0;
    return *this;
}

void TreeChange::add(const Record& record)
{
    records_.push_back(record);
    runEnd_ = -1;
}

void TreeChange::release()
{
    // Nodes that this change keeps out of the tree belong to it: the subtrees it took out
    // while it stands, the nodes it inserted while it is reverted. When the tree's nodes are
    // gone (cleared, replaced, destroyed), so are these.
    const std::shared_ptr<DialogTree::Pool> pool = pool_.lock();
    if (pool) {
        const Record::Kind held = applied_ ? Record::Detach : Record::Insert;
        for (const Record& r : records_)
            if (r.kind == held && r.node->detached_) {
                r.node->detached_ = false;
                DialogTree::releaseSubtree(*pool, r.node);
            }
    }
    records_.clear();
    texts_.clear();
    attributes_.clear();
    pool_.reset();
}

bool TreeChange::revert(DialogTree& tree) { return tree.apply(*this, false); }
bool TreeChange::replay(DialogTree& tree) { return tree.apply(*this, true); }

void TreeChange::setSubject(DialogNode* node, DialogNode* alternate)
{
    subject_ = node;
    alternate_ = alternate;
    subjectSet_ = true;
}

DialogNode* TreeChange::focus(const DialogTree& tree) const
{
    for (DialogNode* n : {subject_, alternate_, place_})
        if (n && tree.contains(n))
            return n;
    return tree.firstTopLevel();
}

std::size_t TreeChange::memoryBytes() const
{
    std::size_t bytes = sizeof(TreeChange) + records_.capacity() * sizeof(Record)
                        + texts_.capacity() * sizeof(std::string)
                        + attributes_.capacity() * sizeof(SavedAttributes);
    for (const std::string& t : texts_)
        bytes += textHeapBytes(t);
    return bytes + (applied_ ? heldWhenApplied_ : heldWhenReverted_);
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
