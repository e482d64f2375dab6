// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Plays a conversation the way the kit reads it, one screen at a time, without changing the
// tree. The rules, in short:
// - the play starts at Dialog1, or at a given dialog;
// - a spoken dialog is shown with its speaker and text; its actions run when it is shown, in
//   order: Set updates the variables, Call is written to the events, "Delete = n" removes
//   dialog n and "Delete = k from n" removes choice k of decision n for the rest of the play;
// - next goes to the goto target when the dialog has one; otherwise to the dialog that follows
//   it among its siblings; at the end of a choice, to the dialog that follows the decision
//   holding it; with none left, the conversation ends;
// - a decision shows its choices that were not removed; picking one goes to the first dialog
//   placed in it, or on after the decision when it holds none;
// - removed dialogs, and decisions whose every choice was removed, are passed over; a spoken
//   dialog without a text node shows nothing: its actions run and the play goes on at once;
// - a goto to a dialog that does not exist stops the play, and so does a loop of gotos that
//   shows nothing.
// Back undoes one step with its actions.
#include "core/DialogTree.h"
#include "core/References.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace core {

struct PlayChoice {
    const DialogNode* node = nullptr;  // the choice node
    std::int64_t number = 0;           // k of "Choice = k"; 0 when the text holds none
    std::string text;                  // the choice's text
};

// What the play shows now.
struct PlayScreen {
    enum class Kind {
        Spoken,    // a spoken dialog in the dialog panel
        Decision,  // a decision in the decision panel
        End,       // the conversation has ended
        Stopped,   // the play cannot go on (message says why)
    };
    Kind kind = Kind::End;
    const DialogNode* dialog = nullptr;    // Spoken, Decision: the dialog shown
    std::int64_t number = 0;               // its number (0 when its text holds none)
    bool player = false;                   // Spoken: the player speaks (else the entity)
    std::string text;                      // Spoken: the text as stored, "\n" breaking lines
    const DialogNode* textNode = nullptr;  // Spoken: its text node
    std::vector<PlayChoice> choices;       // Decision: the choices not removed, in order
    std::string message;                   // Stopped: why the play stopped
    const DialogNode* culprit = nullptr;   // Stopped: the node that stopped it, if any
};

struct PlayVariable {
    std::string name;
    std::string type;
    std::string value;
    std::int64_t dialog = 0;  // the dialog whose Set gave the value
};

struct PlayEvent {
    enum class Kind { Call, RemovedDialog, RemovedChoice, Note };
    Kind kind = Kind::Call;
    std::int64_t dialog = 0;           // the dialog whose action it was
    const DialogNode* node = nullptr;  // the action node
    std::string text;                  // Call: the call text; others: what happened
};

class ConversationPlayer {
public:
    // The tree must outlive the player and stay unchanged while it plays.
    explicit ConversationPlayer(const DialogTree& tree);

    // Starts anew at the dialog that holds from (from may be any node inside a dialog), or at
    // Dialog1 when from is null or lies in no dialog. Variables, events and removals start empty.
    void start(const DialogNode* from = nullptr);
    // Starts again where the last start did.
    void restart();

    // Next, on a spoken dialog; false (and nothing changes) on any other screen.
    bool next();
    // Picks the choice at this position among the shown choices (from 0); false when the
    // screen is no decision or has no such choice.
    bool choose(std::size_t position);
    // Picks the shown choice "Choice = number"; false when there is none.
    bool chooseNumber(std::int64_t number);
    // One step back, its actions undone; false at the first screen.
    bool back();
    bool canGoBack() const { return !steps_.empty(); }

    const PlayScreen& screen() const { return screen_; }
    const std::vector<PlayVariable>& variables() const { return variables_; }
    const std::vector<PlayEvent>& events() const { return events_; }
    bool removedDialog(const DialogNode* dialog) const { return removedDialogs_.count(dialog) > 0; }
    bool removedChoice(const DialogNode* choice) const { return removedChoices_.count(choice) > 0; }
    // The dialog the last start began at (null when it found none).
    const DialogNode* startDialog() const { return startDialog_; }

    // The steps taken since the start: 0 for next, otherwise the choice number picked. Playing
    // them again on a changed tree brings the play back to the same place where it still fits.
    const std::vector<std::int64_t>& moves() const { return moves_; }

    // The lines of a stored spoken text: split at every "\n" (backslash, n).
    static std::vector<std::string> lines(std::string_view text);

private:
    struct Undo {
        enum class Kind { VariableAdded, VariableChanged, DialogRemoved, ChoiceRemoved };
        Kind kind;
        PlayVariable before;  // VariableChanged
        std::size_t at = 0;   // VariableChanged: its place
        const DialogNode* node = nullptr;
    };
    struct Step {
        PlayScreen screen;
        std::size_t events = 0;
        std::vector<Undo> undo;
    };
    // One move from the current screen to the next shown one.
    class Walk;
    friend class Walk;

    void beginStep();
    void runActions(const DialogNode* dialog, std::vector<Undo>& undo);
    void setVariable(const DialogNode* action, std::int64_t dialog, std::vector<Undo>& undo);
    void removeTarget(const DialogNode* action, std::int64_t dialog, std::vector<Undo>& undo);

    const DialogTree& tree_;
    DialogIndex index_;
    const DialogNode* startFrom_ = nullptr;
    const DialogNode* startDialog_ = nullptr;
    PlayScreen screen_;
    std::vector<PlayVariable> variables_;
    std::vector<PlayEvent> events_;
    std::unordered_set<const DialogNode*> removedDialogs_;
    std::unordered_set<const DialogNode*> removedChoices_;
    std::vector<Step> steps_;
    std::vector<std::int64_t> moves_;
};

// The steps of the reading rules, for those that follow the routes without playing them.
namespace reading {
// The first "Text = " child of parent, or null.
const DialogNode* firstTextNode(const DialogNode* parent);
// The first dialog among parent's children (a choice's first dialog), or null.
const DialogNode* firstDialogChild(const DialogNode* parent);
// The goto node of a dialog, or null.
const DialogNode* gotoOf(const DialogNode* dialog);
// The dialog that follows d: its next sibling dialog; at the end of a choice, the dialog that
// follows the decision holding it; null when none is left.
const DialogNode* following(const DialogNode* d);
// Every dialog a play from first could show or pass: the dialog that follows, a goto's target
// (the first goto of a dialog, as the play takes it), each choice's first dialog. Deletes are
// not followed (they only take dialogs away). Walked without recursion.
std::unordered_set<const DialogNode*> reachableFrom(const DialogNode* first, const DialogIndex& index);
} // namespace reading

// The dialog a node belongs to: the node itself when it is a dialog, else its nearest
// ancestor that is one; null for the root, the configuration node and nodes in no dialog.
const DialogNode* enclosingDialog(const DialogNode* node);

} // namespace core
