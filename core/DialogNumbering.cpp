// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DialogNumbering.h"

#include "core/DialogTree.h"
#include "core/NodeGrammar.h"
#include "core/TreeChange.h"

#include <limits>
#include <utility>

namespace core {

// Keeps the numbers and bold state of dialogs right without walking the tree each time. Reported
// creations and edits are queued in pending_ together with what each node was before its first
// change, while removals and moves can set needFull_. renumber reads both and either walks the
// whole tree or visits just the queued nodes, counting on from counted_. Both routes end in
// finish, which empties the queue and stores the total for the next round.
void DialogNumbering::markPending(DialogNode* node, bool atEnd, bool wasCounted)
{
    if (node->pending_)
        return;  // keeps what it was when it first changed
    node->pending_ = true;
    node->pendingAtEnd_ = atEnd;
    node->wasCounted_ = wasCounted;
    pending_.push_back(node);
}

void DialogNumbering::noteText(DialogNode* node) { node->dialogText_ = grammar::isDialogShort(node->text()); }

// Accepts just the plain spelling: "Dialog12" yields 12 and "Dialog0" yields 0, while "Dialog",
// "Dialog012" and "Dialog1x" yield -1. The length cap of 16 leaves at most ten digits, which
// cannot overflow the 64-bit value before the 32-bit range is checked at the end.
std::int64_t DialogNumbering::plainDialogNumber(std::string_view text)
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

bool DialogNumbering::renumberNode(NodeStore& store, ChangeRecorder* recorder, DialogNode* node,
                                   bool isCountedDialog, std::int32_t number, bool inWalk)
{
    bool touched = false;
    if (isCountedDialog) {
        // "Dialog" and the number, compared in place: most dialogs already read so.
        char text[6 + 16] = {'D', 'i', 'a', 'l', 'o', 'g'};
        char digits[16];
        char* end = digits + sizeof digits;
        char* p = end;
        // Digits are written backwards from end, and the p == end test makes 0 still give one
        // digit. For 120 the loop stores 0, 2, 1 and leaves p at the 1.
        for (std::uint32_t v = static_cast<std::uint32_t>(number); p == end || v != 0; v /= 10)
            *--p = static_cast<char>('0' + v % 10);
        const std::size_t n = static_cast<std::size_t>(end - p);
        std::copy(p, end, text + 6);
        const std::string_view wanted(text, 6 + n);
        if (node->text() != wanted) {
            // The old number has to be read before setText replaces the text; -1 stands for an old
            // text that was not in plain form.
            if (recorder)
                recorder->dialogRenumbered(node, plainDialogNumber(node->text()), number, inWalk);
            store.setText(node, wanted);
            touched = true;
        }
        if (!node->bold_) {
            if (recorder)
                recorder->boldChanged(node, false);
            node->bold_ = true;
            touched = true;
        }
    }
    if (grammar::isRoot(node->text()) && !node->bold_) {
        if (recorder)
            recorder->boldChanged(node, false);
        node->bold_ = true;
        touched = true;
    }
    return touched;
}

void DialogNumbering::visit(NodeStore& store, ChangeRecorder* recorder, DialogNode* node, std::int32_t& count,
                            bool inWalk, std::vector<DialogNode*>* changed, bool& touched)
{
    const bool dialog = node->dialogText_;
    if (dialog)
        ++count;
    if (renumberNode(store, recorder, node, dialog, count, inWalk)) {
        touched = true;
        if (changed)
            changed->push_back(node);
    }
}

void DialogNumbering::finish(std::int32_t count)
{
    for (DialogNode* n : pending_)
        n->pending_ = n->pendingAtEnd_ = n->wasCounted_ = false;
    pending_.clear();
    needFull_ = false;
    counted_ = count;
}

std::int32_t DialogNumbering::fullRenumber(NodeStore& store, ChangeRecorder* recorder,
                                           std::vector<DialogNode*>* changed, bool& touched)
{
    if (recorder)
        recorder->walkStarted();
    std::int32_t count = 0;
    for (DialogNode* n = store.firstTop(); n; n = n->nextInTreeOrder())
        visit(store, recorder, n, count, true, changed, touched);
    finish(count);
    return count;
}

std::int32_t DialogNumbering::renumber(NodeStore& store, ChangeRecorder* recorder, std::vector<DialogNode*>* changed,
                                       bool& touched)
{
    touched = false;
    if (needFull_)
        return fullRenumber(store, recorder, changed, touched);
    // Only the nodes created or edited since the last renumbering can change its outcome.
    // A dialog created as the last node in tree order takes the next number; any other
    // change to which nodes count as dialogs shifts numbers and needs the whole walk.
    for (DialogNode* n : pending_)
        if (!n->pendingAtEnd_ && (n->dialogText_ || n->wasCounted_))
            return fullRenumber(store, recorder, changed, touched);
    // With counted_ at 5, a dialog appended since then becomes 6. Queued nodes that are not
    // dialogs leave the count alone and are visited for the bold state of "Root".
    std::int32_t count = counted_;
    for (DialogNode* n : pending_)
        visit(store, recorder, n, count, false, changed, touched);
    finish(count);
    return count;
}

bool DialogNumbering::subtreeHasCountedDialog(const DialogNode* node) const
{
    const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
    for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder()) {
        // The present text of a queued node may differ from what the last renumbering counted, so
        // wasCounted_ decides for it. Removing a dialog that was never counted shifts no numbers.
        if (n->pending_ ? n->wasCounted_ : n->dialogText_)
            return true;
    }
    return false;
}

void DialogNumbering::removing(const DialogNode* subtree)
{
    if (subtreeHasCountedDialog(subtree))
        needFull_ = true;
    if (pending_.empty())
        return;
    // Queued nodes inside the subtree are dropped, since the caller may free them. keep compacts
    // the others in place and preserves their order.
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

void DialogNumbering::settleAfterApplying()
{
    // The change put back texts and nodes without this bookkeeping: the next renumbering
    // walks the whole tree, which is what the bookkeeping stands for.
    for (DialogNode* n : pending_)
        n->pending_ = n->pendingAtEnd_ = n->wasCounted_ = false;
    pending_.clear();
    needFull_ = true;
}

// The nodes may already be gone when this runs, as in DialogTree::clear, so their flags are not
// touched. An empty tree has no dialogs, which makes a count of 0 right without a walk.
void DialogNumbering::reset()
{
    counted_ = 0;
    needFull_ = false;
    pending_.clear();
}

void DialogNumbering::swap(DialogNumbering& other) noexcept
{
    std::swap(counted_, other.counted_);
    std::swap(needFull_, other.needFull_);
    std::swap(pending_, other.pending_);
}

// ---------------------------------------------------------------- look-ups

DialogNode* getparentnode(const DialogNode* node)
{
    DialogNode* p = node ? node->parent() : nullptr;
    // Stops at the nearest dialog or, failing that, at the ancestor without a parent. A null or
    // top-level node gives null.
    while (p && !grammar::isDialog(p->text()) && p->parent())
        p = p->parent();
    return p;
}

int dlgnumber(const DialogTree& tree, std::int32_t n)
{
    const std::string wanted = grammar::dialogText(n);
    int found = -1;
    int i = 0;
    // There is no early exit, so a later duplicate replaces an earlier match. i rises with each
    // node, which makes it the tree index.
    for (DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder(), ++i)
        if (node->text() == wanted)
            found = i;
    return found;
}

DialogNode* lastlvl0node(const DialogTree& tree) { return tree.lastTopLevel(); }

} // namespace core
