// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/TreeChange.h"

#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <utility>

namespace core {

// An edit is logged here as it happens, one typed record per kind plus an order list that
// remembers the sequence. Reverting walks that list backward and replaying walks it forward, and
// many steps swap the recorded value with the live one, so the same record serves both directions.
// While an edit is out of force its inserted nodes live only in this object, and while it stands
// the subtrees it removed do, which is why destruction has to release them.
TreeChange::~TreeChange() { release(); }

// Works through the move assignment, whose release() finds empty lists and an empty storage
// pointer on a new object and so frees nothing.
TreeChange::TreeChange(TreeChange&& other) noexcept { *this = std::move(other); }

TreeChange& TreeChange::operator=(TreeChange&& other) noexcept
{
    // Without this check release() would free the nodes and clear the very lists about to be
    // moved.
    if (this == &other)
        return *this;
    // The nodes this object holds out of the tree must go before its lists are overwritten, or
    // nothing would be left pointing at them.
    release();
    order_ = std::move(other.order_);
    inserted_ = std::move(other.inserted_);
    detached_ = std::move(other.detached_);
    moved_ = std::move(other.moved_);
    texts_ = std::move(other.texts_);
    numbers_ = std::move(other.numbers_);
    bold_ = std::move(other.bold_);
    images_ = std::move(other.images_);
    attributes_ = std::move(other.attributes_);
    counters_ = std::move(other.counters_);
    runEnd_ = other.runEnd_;
    storage_ = std::move(other.storage_);
    subject_ = other.subject_;
    alternate_ = other.alternate_;
    subjectSet_ = other.subjectSet_;
    place_ = other.place_;
    applied_ = other.applied_;
    heldWhenApplied_ = other.heldWhenApplied_;
    heldWhenReverted_ = other.heldWhenReverted_;
    // A moved-from vector is valid but its contents are unspecified, so each is cleared; the
    // source must not keep records of nodes that now belong to this object, or they would be
    // released twice.
    other.order_.clear();
    other.inserted_.clear();
    other.detached_.clear();
    other.moved_.clear();
    other.texts_.clear();
    other.numbers_.clear();
    other.bold_.clear();
    other.images_.clear();
    other.attributes_.clear();
    other.counters_.clear();
    other.runEnd_ = -1;
    other.storage_.reset();
    other.subject_ = other.alternate_ = other.place_ = nullptr;
    other.subjectSet_ = false;
    other.applied_ = true;
    other.heldWhenApplied_ = other.heldWhenReverted_ = 0;
    return *this;
}

// ---------------------------------------------------------------- recording

void TreeChange::add(Kind kind, std::size_t index)
{
    // The index points into the list of the entry's own kind, so records must be appended and
    // never erased or reordered. An entry of any kind also ends the current run of dialog numbers.
    order_.push_back({kind, static_cast<std::uint32_t>(index)});
    runEnd_ = -1;
}

// The bytes count toward the reverted state, since only then does the node live outside the tree.
void TreeChange::inserted(DialogNode* node, DialogNode* parent, std::size_t bytes)
{
    inserted_.push_back({node, parent});
    add(Kind::Insert, inserted_.size() - 1);
    heldWhenReverted_ += bytes;
}

// prev and nodes are kept for putBack(): the sibling to stand after and the size of the subtree.
// The bytes count while the change is applied, the mirror image of inserted().
void TreeChange::detached(DialogNode* node, DialogNode* parent, DialogNode* prev, int nodes, std::size_t bytes)
{
    detached_.push_back({node, parent, prev, nodes});
    add(Kind::Detach, detached_.size() - 1);
    heldWhenApplied_ += bytes;
}

// parent and prev name the place the node had before the move, because the first revert sends it
// there.
void TreeChange::moved(DialogNode* node, DialogNode* parent, DialogNode* prev)
{
    moved_.push_back({node, parent, prev});
    add(Kind::Move, moved_.size() - 1);
}

// The text is copied, so the record stays good when the node's own text is replaced.
void TreeChange::textChanged(DialogNode* node, std::string_view before)
{
    texts_.push_back({node, std::string(before)});
    add(Kind::Text, texts_.size() - 1);
}

void TreeChange::dialogRenumbered(DialogNode* node, std::int64_t before, std::int32_t now, bool inWalk)
{
    // A negative number means the old text can't be rebuilt by arithmetic, so the whole text is
    // saved. It is read from the node now, so the call must come before the new text is set.
    if (before < 0) {
        textChanged(node, node->text());
        return;
    }
    // A dialog number needs no saved text, and the dialogs after an inserted, deleted or
    // moved one all shift by the same amount: one record for the run.
    const auto shift = static_cast<std::int32_t>(before - now);
    // The run grows only if this number directly follows the last one, nothing else was recorded
    // between, and the shift is equal. Dialogs 5, 6, 7 becoming 6, 7, 8 give shift -1 each time
    // and end as one record from the first node to the last.
    if (inWalk && runEnd_ == now - 1 && !order_.empty() && order_.back().kind == Kind::Numbers
        && numbers_.back().shift == shift) {
        numbers_.back().last = node;
    } else {
        numbers_.push_back({node, node, shift});
        add(Kind::Numbers, numbers_.size() - 1);
    }
    // Set after add(), which resets runEnd_; the other order would end every run after one dialog.
    if (inWalk)
        runEnd_ = now;
}

void TreeChange::boldChanged(DialogNode* node, bool before)
{
    bold_.push_back({node, before});
    add(Kind::Bold, bold_.size() - 1);
}

void TreeChange::imageChanged(DialogNode* node, std::int32_t before)
{
    images_.push_back({node, before});
    add(Kind::Image, images_.size() - 1);
}

void TreeChange::attributesChanged(DialogNode* node, const NodeAttributes& before)
{
    attributes_.push_back({node, before});
    add(Kind::Attributes, attributes_.size() - 1);
}

void TreeChange::counterChanged(std::int32_t before)
{
    counters_.push_back(before);
    add(Kind::Counter, counters_.size() - 1);
}

// For a run of numbers this is the first node only; a counter entry belongs to no node and gives
// null.
DialogNode* TreeChange::nodeOf(const Entry& e) const
{
    switch (e.kind) {
    case Kind::Insert: return inserted_[e.index].node;
    case Kind::Detach: return detached_[e.index].node;
    case Kind::Move: return moved_[e.index].node;
    case Kind::Text: return texts_[e.index].node;
    case Kind::Numbers: return numbers_[e.index].first;
    case Kind::Bold: return bold_[e.index].node;
    case Kind::Image: return images_[e.index].node;
    case Kind::Attributes: return attributes_[e.index].node;
    case Kind::Counter: return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- reverting and replaying

void TreeChange::step(DialogTree& tree, const Entry& e, bool forward, std::vector<DialogNode*>& changed)
{
    NodeStore& store = tree.store();
    // The subject's place, when it goes out of the tree: the node that then stands there,
    // else the one before it, else its parent.
    auto take = [&](DialogNode* node, DialogNode* parent) {
        // Read before takeOut(), while the node still has siblings; afterwards it locates the gap
        // that was left.
        DialogNode* prev = store.prevSibling(node);
        tree.takeOut(node);
        if (node != subject_)
            return;
        DialogNode* follower = store.follower(parent, prev);
        place_ = follower ? follower : prev ? prev : parent;
    };
    switch (e.kind) {
    case Kind::Insert: {
        const Inserted& r = inserted_[e.index];
        // A replayed insertion always puts a single node last under its parent; children it gained
        // and moves it made come back through their own later entries.
        if (forward)
            tree.putBack(r.node, r.parent, store.lastChildOf(r.parent), 1);
        else
            take(r.node, r.parent);
        break;
    }
    case Kind::Detach: {
        const Detached& r = detached_[e.index];
        // r.prev is valid on revert because later entries have already been undone, so the
        // siblings stand as they did when the subtree left.
        if (forward)
            take(r.node, r.parent);
        else
            tree.putBack(r.node, r.parent, r.prev, r.nodes);
        break;
    }
    case Kind::Move: {
        Moved& r = moved_[e.index];
        // The current place is read before moveTo() changes it, then stored in the record, so the
        // next pass in the other direction moves the node back.
        DialogNode* parent = r.node->parent();
        DialogNode* prev = store.prevSibling(r.node);
        tree.moveTo(r.node, r.parent, r.prev);
        r.parent = parent;
        r.prev = prev;
        break;
    }
    case Kind::Text: {
        TextSet& r = texts_[e.index];
        // Copied out first, because setText() replaces the text that the record must take over.
        std::string now(r.node->text());
        store.setText(r.node, r.text);
        r.text = std::move(now);
        DialogNumbering::noteText(r.node);
        changed.push_back(r.node);
        break;
    }
    case Kind::Numbers: {
        const NumbersShifted& r = numbers_[e.index];
        // shift is old minus new: for 5 becoming 6 it is -1, so reverting adds -1 and replaying
        // adds 1. Widening to 64 bits before negating keeps the smallest 32-bit value from
        // overflowing.
        const std::int64_t shift = forward ? -std::int64_t(r.shift) : r.shift;
        // The run is stored as two end nodes and walked in tree order, which works only because
        // the tree has the same shape at this step as when the run was recorded. Nodes in between
        // that are not dialogs are skipped.
        const DialogNode* end = r.last->nextInTreeOrder();
        for (DialogNode* n = r.first; n != end; n = n->nextInTreeOrder()) {
            if (!n->dialogText_)
                continue;
            store.setText(n, grammar::dialogText(DialogNumbering::plainDialogNumber(n->text()) + shift));
            changed.push_back(n);
        }
        break;
    }
    case Kind::Bold: {
        BoldSet& r = bold_[e.index];
        const bool now = r.node->bold_;
        r.node->bold_ = r.bold;
        r.bold = now;
        changed.push_back(r.node);
        break;
    }
    case Kind::Image: {
        ImageSet& r = images_[e.index];
        std::swap(r.node->imageIndex_, r.image);
        break;
    }
    case Kind::Attributes: {
        AttributesSet& r = attributes_[e.index];
        std::swap(r.node->imageIndex_, r.attributes.image);
        std::swap(r.node->selectedIndex_, r.attributes.selected);
        std::swap(r.node->stateIndex_, r.attributes.state);
        std::swap(r.node->overlayIndex_, r.attributes.overlay);
        std::swap(r.node->data_, r.attributes.data);
        break;
    }
    case Kind::Counter:
        std::swap(tree.counter(), counters_[e.index]);
        break;
    }
}

bool TreeChange::apply(DialogTree& tree, bool forward)
{
    // A refusal comes before any step, so the records and applied_ stay as they were.
    if (!tree.startApplying(*this, forward))
        return false;
    // Texts and bold states are announced once, at the end, for the nodes then in the tree:
    // after the structural changes, so that a view relays its rows out once.
    std::vector<DialogNode*> changed;
    if (forward) {
        for (const Entry& e : order_)
            step(tree, e, true, changed);
    } else {
        // Backward, since each record describes the tree as it was just after the entries before
        // it.
        for (auto it = order_.rbegin(); it != order_.rend(); ++it)
            step(tree, *it, false, changed);
    }
    // release() and memoryBytes() use this to tell which nodes are held outside the tree, so it
    // changes only once all steps are done.
    applied_ = forward;
    tree.finishApplying(changed);
    return true;
}

bool TreeChange::revert(DialogTree& tree) { return apply(tree, false); }
bool TreeChange::replay(DialogTree& tree) { return apply(tree, true); }

// ---------------------------------------------------------------- holding

void TreeChange::release()
{
    // Nodes that this change keeps out of the tree belong to it: the subtrees it took out
    // while it stands, the nodes it inserted while it is reverted. When the tree's nodes are
    // gone (cleared, replaced, destroyed), so are these.
    const std::shared_ptr<NodeStore::Storage> storage = storage_.lock();
    // The lock also keeps the storage alive while the nodes go back to it.
    if (storage) {
        auto free = [&](DialogNode* node) {
            // The flag is tested so that a recorded node which is not out of the tree is left
            // alone.
            if (node->detached_) {
                node->detached_ = false;
                NodeStore::releaseSubtree(*storage, node);
            }
        };
        if (applied_) {
            for (const Detached& r : detached_)
                free(r.node);
        } else {
            for (const Inserted& r : inserted_)
                free(r.node);
        }
    }
    order_.clear();
    inserted_.clear();
    detached_.clear();
    moved_.clear();
    texts_.clear();
    numbers_.clear();
    bold_.clear();
    images_.clear();
    attributes_.clear();
    counters_.clear();
    storage_.reset();
}

void TreeChange::setSubject(DialogNode* node, DialogNode* alternate)
{
    subject_ = node;
    alternate_ = alternate;
    subjectSet_ = true;
}

DialogNode* TreeChange::focus(const DialogTree& tree) const
{
    // Tried in order of preference; each is checked against the tree, since reverting or replaying
    // may have taken it out.
    for (DialogNode* n : {subject_, alternate_, place_})
        if (n && tree.contains(n))
            return n;
    return tree.firstTopLevel();
}

std::size_t TreeChange::memoryBytes() const
{
    std::size_t bytes = sizeof(TreeChange) + order_.capacity() * sizeof(Entry)
                        + inserted_.capacity() * sizeof(Inserted) + detached_.capacity() * sizeof(Detached)
                        + moved_.capacity() * sizeof(Moved) + texts_.capacity() * sizeof(TextSet)
                        + numbers_.capacity() * sizeof(NumbersShifted) + bold_.capacity() * sizeof(BoldSet)
                        + images_.capacity() * sizeof(ImageSet) + attributes_.capacity() * sizeof(AttributesSet)
                        + counters_.capacity() * sizeof(std::int32_t);
    for (const TextSet& t : texts_)
        if (t.text.capacity() > std::string().capacity())
            bytes += t.text.capacity() + 1;
    // Only one side is held at a time, so the total can differ after a revert or replay.
    return bytes + (applied_ ? heldWhenApplied_ : heldWhenReverted_);
}

} // namespace core
