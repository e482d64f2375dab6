// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DialogTree.h"

#include <utility>

namespace core {

// Carries out edits of the conversation so that node store, numbering, recorder and observer stay
// in step; old state is noted before the store changes, because it is lost afterwards. Edits do
// not correct dialog numbers themselves: refreshlist does, and every insertion runs it first.
// While a change is recorded, removed subtrees are kept instead of freed, and the renumbering
// writes into the same recorder. Reverting and replaying use separate paths that record nothing
// and end by asking for a full walk. Edits outside both are counted, which lets a history notice
// that it no longer fits.
DialogTree::DialogTree() = default;
DialogTree::~DialogTree() = default;

DialogTree::DialogTree(DialogTree&& other) noexcept { *this = std::move(other); }

DialogTree& DialogTree::operator=(DialogTree&& other) noexcept
{
    if (this == &other)
        return *this;
    // Swapping hands other the previous content instead of freeing it. Observers stay with their
    // own tree object, and both edit counts rise so that no older history of either tree passes as
    // valid.
    store_.swap(other.store_);
    numbering_.swap(other.numbering_);
    std::swap(counter_, other.counter_);
    ++unrecordedEdits_;
    ++other.unrecordedEdits_;
    return *this;
}

int DialogTree::levelOf(const DialogNode* node)
{
    int level = 0;
    for (const DialogNode* p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

void DialogTree::notifyChanged(std::vector<DialogNode*>& changed)
{
    if (observer_ && !changed.empty())
        observer_->nodesChanged(changed);
}

// ---------------------------------------------------------------- renumbering

void DialogTree::refreshlist()
{
    std::vector<DialogNode*> changed;
    bool touched = false;
    // Nodes are collected just for an observer, so touched, not changed, tells whether a node was
    // edited. The counter can differ with no node touched, for example after the last dialog was
    // removed, and setDialogCounter notes that edit itself.
    const std::int32_t count = numbering_.renumber(store_, recording_, observer_ ? &changed : nullptr, touched);
    if (touched)
        noteEdit();
    setDialogCounter(count);
    notifyChanged(changed);
}

// ---------------------------------------------------------------- structure

DialogNode* DialogTree::insertLast(DialogNode* parent, std::string_view text)
{
    // The node-creation event: renumber before the new node exists. The renumbering may
    // compact the texts, so text (which may be a node's) is copied first.
    DialogNode* node = store_.create(text);
    // The new node is not linked yet, so this settles just the nodes already in the tree. Its own
    // number comes with the next refreshlist.
    refreshlist();
    noteEdit();

    // The node goes behind the present children, so their count is its row; it has to be read
    // before append.
    const int row = parent ? parent->childCount() : store_.topCount();
    if (observer_)
        observer_->beginInsert(parent, row);
    if (recording_)
        recording_->inserted(node, parent, NodeStore::nodeBytes(node));
    DialogNumbering::noteText(node);
    const bool atEnd = store_.append(parent, node);
    numbering_.created(node, atEnd);
    if (observer_)
        observer_->endInsert(node);
    return node;
}

DialogNode* DialogTree::addSibling(DialogNode* sibling, std::string_view text)
{
    return insertLast(sibling ? sibling->parent() : nullptr, text);
}

void DialogTree::remove(DialogNode* node)
{
    if (!node)
        return;
    // Has to run while the subtree is still linked, because it follows child and parent links.
    numbering_.removing(node);
    noteEdit();
    if (observer_)
        observer_->beginRemove(node);
    if (recording_) {
        // The subtree stays alive in the change, so that reverting it puts the same nodes back.
        DialogNode* parent = node->parent();
        // Parent and previous sibling are read before detach unlinks the node; together they name
        // the place to put it back.
        DialogNode* prev = store_.prevSibling(node);
        std::size_t bytes = 0;
        const int nodes = store_.detach(node, &bytes);
        node->detached_ = true;
        recording_->detached(node, parent, prev, nodes, bytes);
    } else {
        store_.detach(node, nullptr);
        NodeStore::releaseSubtree(*store_.storage(), node);
    }
    if (observer_)
        observer_->endRemove();
}

void DialogTree::removeChildren(DialogNode* node)
{
    if (!node)
        return;
    // Going from the last child leaves the rows of the remaining children unchanged, and remove
    // reports and records each child on its own.
    while (node->hasChildren())
        remove(node->lastChild());
}

void DialogTree::moveBefore(DialogNode* node, DialogNode* target)
{
    if (!node || !target)
        return;
    for (const DialogNode* a = target; a; a = a->parent())
        if (a == node)
            return;  // target is the node itself or lies in its subtree
    if (node->nextSibling() == target)
        return;  // already stands there
    noteEdit();
    if (recording_)
        recording_->moved(node, node->parent(), store_.prevSibling(node));
    moveTo(node, target->parent(), store_.prevSibling(target));
    numbering_.reordered();
}

void DialogTree::clear()
{
    noteEdit();
    if (observer_)
        observer_->beginReset();
    store_.clear();
    numbering_.reset();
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
    // The swap left the former content in other. clear disposes of it, with a reset for other's
    // own observer.
    other.clear();
    if (observer_)
        observer_->endReset();
}

void DialogTree::putBack(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodeCount)
{
    if (observer_)
        observer_->beginAttach(parent, prev, node, nodeCount);
    store_.attach(node, parent, prev, nodeCount);
    if (observer_)
        observer_->endAttach(node);
}

void DialogTree::takeOut(DialogNode* node)
{
    if (observer_)
        observer_->beginRemove(node);
    store_.detach(node, nullptr);
    node->detached_ = true;
    if (observer_)
        observer_->endRemove();
}

void DialogTree::moveTo(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    DialogNode* follower = store_.follower(parent, prev);
    if (follower == node)
        return;  // already stands there
    // Counted with node still in its old place: for children A, B, C, moving A behind B gives row
    // 2, although A ends at row 1.
    const int destRow = follower ? store_.indexAmongSiblings(follower) : (parent ? parent->childCount() : store_.topCount());
    if (observer_)
        observer_->beginMove(node, parent, destRow);
    store_.relocate(node, parent, prev);
    if (observer_)
        observer_->endMove();
}

// ---------------------------------------------------------------- attributes

void DialogTree::setText(DialogNode* node, std::string_view text)
{
    if (!node || node->text() == text)
        return;
    noteEdit();
    // Must come before the text changes, because it stores whether the old text counted as a
    // dialog. noteText below then refreshes that cached flag, which the renumbering reads instead
    // of the text.
    numbering_.changing(node);
    if (recording_)
        recording_->textChanged(node, node->text());
    store_.setText(node, text);
    DialogNumbering::noteText(node);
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
        recording_->imageChanged(node, node->imageIndex_);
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
    if (recording_)
        recording_->attributesChanged(
            node, {node->imageIndex_, node->selectedIndex_, node->stateIndex_, node->overlayIndex_, node->data_});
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
    // For a dialog not queued yet, this makes the next renumbering a full walk, as it is marked as
    // a change to a counted node.
    if (!on)
        numbering_.changing(node);  // the next renumbering makes it bold again
    if (recording_)
        recording_->boldChanged(node, node->bold_);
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
        recording_->counterChanged(counter_);
    counter_ = value;
}

// ---------------------------------------------------------------- recording

void DialogTree::startRecording(TreeChange& change)
{
    change = TreeChange();
    change.storage_ = store_.storage();
    // Both pointers refer to the caller's object, which therefore has to outlive the recording.
    // From here on noteEdit no longer counts.
    recording_ = &change;
    recordingChange_ = &change;
}

void DialogTree::stopRecording()
{
    TreeChange* change = recordingChange_;
    recording_ = nullptr;
    recordingChange_ = nullptr;
    if (!change || change->subjectSet_)
        return;
    // The subject: the first node inserted, taken out or moved, else the first node changed.
    using Kind = TreeChange::Kind;
    // A structural entry wins even when it comes late: a renumbered text followed by an Insert
    // makes the inserted node the subject. Without one, the first entry that yields a node
    // decides.
    for (const TreeChange::Entry& e : change->order_) {
        if (e.kind == Kind::Insert || e.kind == Kind::Detach || e.kind == Kind::Move) {
            change->subject_ = change->nodeOf(e);
            return;
        }
        if (!change->subject_)
            change->subject_ = change->nodeOf(e);
    }
}

bool DialogTree::startApplying(const TreeChange& change, bool forward)
{
    if (recording_ || applying_)
        return false;
    // lock gives null once the change's storage is gone, so a change from another or discarded
    // storage is refused. applied_ == forward means the change is already in the wanted state.
    if (change.storage_.lock() != store_.storage() || change.applied_ == forward)
        return false;
    applying_ = true;
    return true;
}

void DialogTree::finishApplying(std::vector<DialogNode*>& changed)
{
    // Some changed nodes may now stand outside the tree, in a subtree the change holds. They are
    // filtered out so that the observer hears just of nodes in the tree.
    std::size_t kept = 0;
    for (DialogNode* n : changed)
        if (contains(n))
            changed[kept++] = n;
    changed.resize(kept);
    notifyChanged(changed);
    applying_ = false;
    numbering_.settleAfterApplying();
}

} // namespace core
