// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Changing a decision after it was made: a choice added, removed or moved, the choices
// numbered 1..n again, and the delete actions that name a choice of the decision found and,
// when the author keeps references, rewritten to follow their choice.
#include "core/DialogTree.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

// The decision dialog a node belongs to when node is a decision or one of its choice
// nodes (or the text node of a choice); null otherwise.
DialogNode* decisionOf(const DialogNode* node);
// The choice node a node is or stands directly in ("Choice = k" or its text node); null otherwise.
DialogNode* choiceNodeOf(const DialogNode* node);

// A delete action naming one choice of a decision: "Delete = k from n".
struct ChoiceDeleteAction {
    DialogNode* node = nullptr;
    std::int64_t choice = 0;
};
// Every delete action naming a choice of the decision, in tree order.
std::vector<ChoiceDeleteAction> choiceDeletesOf(const DialogTree& tree, const DialogNode* decision);

// Gives the choices of the decision the captions 1..n in their order. Returns whether a
// caption changed.
bool renumberChoices(DialogTree& tree, DialogNode* decision);

// Adds a choice with text as the decision's last choice; returns the new choice node.
DialogNode* addChoiceToDecision(DialogTree& tree, DialogNode* decision, std::string_view text);

// What a change of choices did to their numbers: old number -> new number (0: removed).
struct ChoiceRenumbering {
    std::vector<std::int64_t> newNumber;  // index: the old number
    std::int64_t map(std::int64_t old) const
    {
        return old > 0 && old < static_cast<std::int64_t>(newNumber.size()) ? newNumber[static_cast<std::size_t>(old)] : old;
    }
};

// Removes the choice with every dialog placed in it, renumbers the remaining choices and the
// dialogs. The decision keeps at least one choice: removing its only choice does nothing and
// returns an empty renumbering.
ChoiceRenumbering removeChoice(DialogTree& tree, DialogNode* choice);

// Moves the choice one place up (towards the first) or down, with what is placed in it,
// renumbers the choices and the dialogs. Nothing happens at either end (empty result).
ChoiceRenumbering moveChoice(DialogTree& tree, DialogNode* choice, bool up);

// Rewrites the delete actions of a decision after a renumbering of its choices: an action
// naming a moved choice follows it, one naming a removed choice stays as it was. Returns the
// actions rewritten.
std::vector<DialogNode*> followChoices(DialogTree& tree, const std::vector<ChoiceDeleteAction>& actions,
                                       const ChoiceRenumbering& renumbering);

// The texts a decision command shows and edits: a choice's text (after "Text = "), and
// setting it.
std::string_view choiceTextOf(const DialogNode* choice);
void setChoiceText(DialogTree& tree, DialogNode* choice, std::string_view text);

} // namespace core
