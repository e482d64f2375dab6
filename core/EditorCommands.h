// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editing commands of the conversation editor, without any window: the windows read
// their controls, call these, and show the outcome. Every edit of the tree goes through the
// DialogTree operations; nothing here asks or reports anything itself.
#include "core/DialogTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// ------------------------------------------------------------------ adding dialogs

// One row of the choice table: the caption ("Choice" column) and the choice text.
struct ChoiceRow {
    std::string caption;
    std::string text;
};

// addDialog: adds a spoken dialog as the last sibling of sibling, or, when sibling is null,
// as the last child of intoParent, or as the last top-level node when both are null.
// text is the spoken text with its line breaks already joined (grammar::joinLines).
// Returns the new dialog node.
DialogNode* addSpokenDialog(DialogTree& tree, DialogNode* sibling, const std::string& text, bool player,
                            DialogNode* intoParent = nullptr);

// addChoice: adds a decision dialog with one choice per row, placed like addSpokenDialog.
// Returns null and adds nothing when rows is empty.
DialogNode* addDecisionDialog(DialogTree& tree, DialogNode* sibling, const std::vector<ChoiceRow>& rows,
                              DialogNode* intoParent = nullptr);

// Add decision needs at least this many nodes in the tree (root, a dialog and its first child).
constexpr int kMinimumNodesForDecision = 3;

// ------------------------------------------------------------------ placement

// One row of the placement list: a choice node that a new dialog can be placed into.
struct PlacementRow {
    std::string choice;  // the choice node's text from its 9th character on
    int item = 0;        // the choice node's tree index
    std::string text;    // the text of the choice node's first child from its 7th character on
};

// refreshchoices: one row per node whose text begins with "Choice = ", in tree order.
std::vector<PlacementRow> placementRows(const DialogTree& tree);

// The sibling to give the add operation for "Add item into choice": the node after the
// choice node at tree index item (its text node). When that node does not belong to the
// choice node (a choice without children), the result is null and intoParent names the
// choice node, so the caller adds as its last child.
struct PlacementTarget {
    DialogNode* sibling = nullptr;
    DialogNode* intoParent = nullptr;
};
PlacementTarget placementTarget(const DialogTree& tree, int item);

// "Add before dialog number": moves the last top-level node so it stands immediately before
// the dialog with number n (dlgnumber). Returns false when no dialog has that number.
bool moveLastBeforeDialog(DialogTree& tree, std::int32_t n);

// ------------------------------------------------------------------ actions

enum class ActionTarget {
    Dialog,     // a spoken dialog: actions may be added
    NoDialog,   // nothing selected, or the node is no dialog node
    Decision,   // a decision dialog: takes no actions
};
ActionTarget checkActionTarget(const DialogNode* selected);

// Whether one of the dialog's direct children, walked in tree order from its first child
// while the level stays one below the dialog, begins with "Goto".
bool gotoAlreadyPresent(const DialogNode* dialog);

// The first node in tree order whose text equals "Dialog" + n and which has children, or null.
DialogNode* deleteActionTarget(const DialogTree& tree, std::int64_t n);

// The text of the delete action for the target found by deleteActionTarget: a decision gives
// "Delete = choice from n", anything else "Delete = n".
std::string deleteActionText(const DialogNode* target, std::int64_t choice, std::int64_t n);

// Enabling of the choice-number field of the delete page for dialog number n: for every node
// whose text equals "Dialog" + n, enabled when the node after it in tree order begins with
// "Choice", disabled otherwise; the last such node decides. No value when no node has it.
std::optional<bool> choiceFieldEnabled(const DialogTree& tree, std::int64_t n);

// ------------------------------------------------------------------ update and delete

enum class UpdateResult {
    Updated,
    NothingSelected,   // "Select an element you want to update!"
    Protected,         // "Changing root or dialog items is not allowed"
    EmptyField,        // "Field is empty!"
    RootText,          // "Root element cannot be changed!"
};
// Update selected: sets the node's text to text unless one of the rules refuses it.
UpdateResult updateNode(DialogTree& tree, DialogNode* selected, const std::string& text);

enum class DeleteStep {
    Nothing,        // no node selected
    RootRefused,    // "Root can not be deleted!" at once
    AskDialog,      // a dialog node: ask, then delete target
    AtOnce,         // an action node: delete target without a question
    AskChoice,      // a choice node: ask, then delete the whole decision (target)
    AskEnclosing,   // any other node: ask, naming target, then delete target
};
struct DeletePlan {
    DeleteStep step = DeleteStep::Nothing;
    DialogNode* target = nullptr;
};
// Decides what Delete selected does with the selected node. Only the root node itself (tree
// index 0) is refused; every other top-level node is deleted as a whole dialog.
DeletePlan planDelete(const DialogTree& tree, const DialogNode* selected);

// Carries out a plan after the author agreed (questions) or at once (AtOnce). Deletes the
// target with its subtree and renumbers when a dialog went. Returns false, deleting nothing,
// when the target is the root node at tree index 0 ("Root can not be deleted!").
bool carryOutDelete(DialogTree& tree, const DeletePlan& plan);

// Drag and drop of a dialog onto a dialog: when both texts begin with "Dialog" the dragged
// dialog moves before the target (a move into its own subtree does nothing), then the tree is
// renumbered. Returns whether the drop counted (both were dialogs); false changes nothing.
bool dropDialog(DialogTree& tree, DialogNode* dragged, DialogNode* target);

// ------------------------------------------------------------------ search

struct SearchOutcome {
    int found = -1;               // tree index of the match, or -1
    std::int32_t position = -1;   // the search position after the step
    bool reachedEnd = false;      // "Reached end of file!"
};
// One search step from position (-1: from the top). Letters a to z match regardless of case;
// all other characters must match exactly. An empty search text matches nothing.
SearchOutcome searchStep(const DialogTree& tree, std::string_view text, std::int32_t position);

} // namespace core
