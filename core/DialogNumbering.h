// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog index of a conversation tree (core/DialogTree.h): which nodes count as dialogs,
// their numbers and bold state, and the renumbering `refreshlist`.
//
// The renumbering gives the same result as a walk over the whole tree each time, but only
// walks when a change can shift dialog numbers: the tree reports every node it creates,
// every text or bold state it changes and every subtree it removes or moves, and a node
// created as the last in tree order (every node of a load) just takes the next number.
#include "core/NodeStore.h"

#include <cstdint>
#include <vector>

namespace core {

class ChangeRecorder;

class DialogNumbering {
public:
    // --- what the tree reports ---
    // node was just created; atEnd: as the last node in tree order.
    void created(DialogNode* node, bool atEnd) { markPending(node, atEnd, false); }
    // node's text is about to change, or its bold state to be cleared.
    void changing(DialogNode* node) { markPending(node, false, node->dialogText_); }
    // The subtree of node is about to be removed.
    void removing(const DialogNode* node);
    // Nodes moved, or a recorded change was reverted or replayed: the next renumbering
    // walks the whole tree.
    void reordered() { needFull_ = true; }
    void settleAfterApplying();
    // Every node is gone.
    void reset();
    void swap(DialogNumbering& other) noexcept;

    // refreshlist: renumbers the tree and returns the number of dialogs. The changed nodes
    // are added to changed when it is given; touched tells whether any node changed.
    // Changes are written into recorder when it is given.
    std::int32_t renumber(NodeStore& store, ChangeRecorder* recorder, std::vector<DialogNode*>* changed, bool& touched);

    // The number of a text that reads "Dialog" followed by a number as integer-to-text
    // writes it, or -1 for any other text.
    static std::int64_t plainDialogNumber(std::string_view text);
    // Whether a node's text counts it as a dialog (kept in the node as its text changes).
    static void noteText(DialogNode* node);

private:
    void markPending(DialogNode* node, bool atEnd, bool wasCounted);
    std::int32_t fullRenumber(NodeStore& store, ChangeRecorder* recorder, std::vector<DialogNode*>* changed,
                              bool& touched);
    void finish(std::int32_t count);
    bool subtreeHasCountedDialog(const DialogNode* node) const;
    // What the renumbering does to one node: a dialog gets its number and bold, "Root" bold.
    // inWalk: called by a walk over the whole tree in tree order.
    // The next node of a renumbering, in tree order: counts it when it is a dialog and renumbers it.
    static void visit(NodeStore& store, ChangeRecorder* recorder, DialogNode* node, std::int32_t& count, bool inWalk,
                      std::vector<DialogNode*>* changed, bool& touched);
    static bool renumberNode(NodeStore& store, ChangeRecorder* recorder, DialogNode* node, bool isCountedDialog,
                             std::int32_t number, bool inWalk);

    std::int32_t counted_ = 0;  // dialogs the last renumbering counted
    bool needFull_ = false;
    std::vector<DialogNode*> pending_;
};

} // namespace core
