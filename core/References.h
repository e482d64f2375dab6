// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Goto and delete nodes name dialogs by number. This file reads those numbers, finds the
// dialogs they name, describes the target for the tree display, and - when the author asks
// for it - keeps the numbers on their dialogs while the dialogs are renumbered.
#include "core/DialogTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace core {

// What a goto or delete node names.
struct Reference {
    enum class Kind {
        Goto,          // "Goto = n"
        DeleteDialog,  // "Delete = n"
        DeleteChoice,  // "Delete = k from n"
    };
    Kind kind = Kind::Goto;
    bool readable = false;    // false: the text holds no dialog number in the action's form
    std::int64_t dialog = 0;  // n
    std::int64_t choice = 0;  // k, for DeleteChoice
};

// The reference a node's text makes, or no value for a node that is no goto or delete node
// (its text begins with neither "Goto" nor "Delete"). Numbers are decimal digits; anything
// else after the prefix gives a reference that is not readable.
std::optional<Reference> parseReference(std::string_view text);

// The text of a reference, as the commands write it.
std::string referenceText(const Reference& reference);

// The number of a dialog node: its text is "Dialog" followed by the decimal number as
// integer-to-text conversion writes it. No value for any other text.
std::optional<std::int64_t> dialogNumber(std::string_view text);

// The number of the dialog a node belongs to (the node itself when it is a dialog); 0 for
// the root, the configuration node and anything else outside a numbered dialog.
std::int64_t owningDialogNumber(const DialogNode* node);

// Dialog number -> the first dialog node in tree order with that text. Built in one walk.
class DialogIndex {
public:
    DialogIndex() = default;
    explicit DialogIndex(const DialogTree& tree) { rebuild(tree); }
    void rebuild(const DialogTree& tree);
    // For walks that do more than index: reset, then add each dialog node in tree order.
    void reset(int nodeCount);
    void add(const DialogNode* dialog, std::int64_t number);
    const DialogNode* find(std::int64_t number) const;

private:
    std::vector<const DialogNode*> byNumber_;  // numbers 0 .. size-1
    std::unordered_map<std::int64_t, const DialogNode*> others_;
};

// The choice node "Choice = k" of a decision, or null.
const DialogNode* choiceOf(const DialogNode* decision, std::int64_t choice);

// A reference followed to its target.
struct ResolvedReference {
    enum class State {
        Resolved,     // the target exists (and, for a choice, the decision has it)
        NoNumber,     // the text holds no dialog number
        NoDialog,     // no dialog has the number
        NoChoice,     // the decision has no choice of that number
        NotDecision,  // a choice "from" a dialog that is no decision
    };
    Reference reference;
    State state = State::NoNumber;
    const DialogNode* dialog = nullptr;  // the named dialog, when it exists
    const DialogNode* choice = nullptr;  // the named choice node, when it exists
    bool ok() const { return state == State::Resolved; }
};
ResolvedReference resolveReference(const Reference& reference, const DialogIndex& index);

// What the tree display shows after a reference, e.g. → Dialog3: "Halt! Who goes…", or for
// a target that does not exist → no Dialog 12. The first words come from the target's spoken
// text, or from its first choice for a decision.
std::string describeTarget(const ResolvedReference& resolved);
// The description of a reference whose dialog was deleted while references were kept.
std::string describeDeletedTarget();

// The first words of a text: at most about maxChars characters, cut at a blank where one is
// near, with "…" when something was left out.
std::string firstWords(std::string_view text, std::size_t maxChars = 24);

// Keeps goto and delete nodes naming the same dialogs across a change that renumbers them.
// Create it before the change (it notes which dialog node each reference names), make the
// change, then call finish(): every reference whose dialog now has another number gets the
// new number through DialogTree::setText. A reference whose dialog was deleted stays as it
// was; finish() lists those. A disabled keeper does nothing and costs nothing.
//
// Dialog nodes are told apart by identity, so the change between the two calls may remove
// or add nodes but must not do both (a removed node's storage could be taken by a new one).
class ReferenceKeeper {
public:
    // ignored: references not to follow (e.g. those known to name a deleted dialog already).
    ReferenceKeeper(DialogTree& tree, bool enabled, const std::unordered_set<const DialogNode*>* ignored = nullptr);
    // Returns the references left as they were because their dialog was deleted.
    std::vector<DialogNode*> finish();

private:
    struct Kept {
        Reference reference;
        const DialogNode* target;
    };
    DialogTree& tree_;
    std::unordered_map<const DialogNode*, Kept> kept_;  // reference node -> what it named
};

} // namespace core
