// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationPlayer.h"

#include "core/NodeGrammar.h"

#include <unordered_map>

namespace core {

namespace reading {

// Plays a conversation on a tree it does not change. The reading functions say where reading goes
// from a dialog by the tree alone; the map uses them too, to find reachable dialogs. Each move
// saves the current screen as a step, then a Walk follows those rules, skips what has been
// removed, runs the actions of the dialogs it arrives at and sets the next screen. Every change to
// variables and removals is noted in the step, which is what lets back revert a move. Screens,
// steps and removals hold node pointers, so the tree must stay alive and unchanged during a play.
constexpr std::string_view kTextPrefix = "Text = ";

// Looks at direct children only and serves dialogs and choices alike. The parent must not be null.
const DialogNode* firstTextNode(const DialogNode* parent)
{
    for (const DialogNode* c = parent->firstChild(); c; c = c->nextSibling())
        if (grammar::startsWith(c->text(), kTextPrefix))
            return c;
    return nullptr;
}

const DialogNode* firstDialogChild(const DialogNode* parent)
{
    for (const DialogNode* c = parent->firstChild(); c; c = c->nextSibling())
        if (grammar::isDialog(c->text()))
            return c;
    return nullptr;
}

// Only the first goto counts; further ones in the same dialog have no effect on the route.
const DialogNode* gotoOf(const DialogNode* dialog)
{
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
        if (grammar::isGoto(c->text()))
            return c;
    return nullptr;
}

// The dialog read after d when no goto intervenes, or null for the end. If Dialog3 is the last in
// a choice of Dialog2 and Dialog5 stands after Dialog2, the search climbs from Dialog3 over the
// choice to Dialog2 and finds Dialog5. Nested decisions repeat the climb.
const DialogNode* following(const DialogNode* d)
{
    for (const DialogNode* n = d; n;) {
        for (const DialogNode* s = n->nextSibling(); s; s = s->nextSibling())
            if (grammar::isDialog(s->text()))
                return s;
        const DialogNode* parent = n->parent();
        // Only a choice is climbed out of. A last dialog at the top level, or one placed straight
        // under another dialog, ends the conversation.
        if (!parent || !grammar::isChoice(parent->text()))
            return nullptr;
        // Continuing at the decision, not at the choice, keeps reading from running into the next
        // choice's dialogs.
        n = parent->parent();  // the decision
    }
    return nullptr;
}

// Keeps a list of dialogs still to follow instead of recursing. A null start gives an empty set.
std::unordered_set<const DialogNode*> reachableFrom(const DialogNode* first, const DialogIndex& index)
{
    std::unordered_set<const DialogNode*> reached;
    std::vector<const DialogNode*> todo;
    // Accepts null, so callers can pass on a search result unchecked. A dialog is queued only when
    // it is new to the set, which makes loops of gotos come to an end.
    auto visit = [&](const DialogNode* d) {
        if (d && reached.insert(d).second)
            todo.push_back(d);
    };
    visit(first);
    while (!todo.empty()) {
        const DialogNode* d = todo.back();
        todo.pop_back();
        if (grammar::isDecisionDialog(d)) {
            for (const DialogNode* c = d->firstChild(); c; c = c->nextSibling()) {
                if (!grammar::isChoice(c->text()))
                    continue;
                const DialogNode* firstInChoice = firstDialogChild(c);
                // An empty choice reads on after its decision, as choose does.
                visit(firstInChoice ? firstInChoice : following(d));
            }
            continue;
        }
        const DialogNode* jump = gotoOf(d);
        if (!jump) {
            visit(following(d));
            continue;
        }
        // A goto replaces the normal continuation. One that cannot be read or names no dialog
        // leads nowhere, just as the play stops there.
        const std::optional<Reference> ref = parseReference(jump->text());
        if (ref && ref->readable)
            visit(index.find(ref->dialog));
    }
    return reached;
}

} // namespace reading

namespace {

using reading::firstDialogChild;
using reading::firstTextNode;
using reading::following;
using reading::gotoOf;
using reading::kTextPrefix;

std::string textOf(const DialogNode* textNode)
{
    // Expects a node found by firstTextNode, whose text is certain to hold the prefix; null gives
    // an empty text.
    return textNode ? std::string(textNode->text().substr(kTextPrefix.size())) : std::string();
}

std::int64_t choiceNumber(const DialogNode* choice)
{
    const std::string_view t = choice->text();
    // The prefix is 9 characters long, and at most 18 digits may follow: any 18-digit number fits
    // into 64 signed bits, while 19 digits could overflow. Anything else counts as 0, including a
    // text with a non-digit in it.
    if (!grammar::startsWith(t, "Choice = ") || t.size() == 9 || t.size() > 9 + 18)
        return 0;
    std::int64_t n = 0;
    for (std::size_t i = 9; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return 0;
        n = n * 10 + (t[i] - '0');
    }
    return n;
}

std::string dialogName(const DialogNode* dialog) { return dialog ? std::string(dialog->text()) : std::string("no dialog"); }

} // namespace

const DialogNode* enclosingDialog(const DialogNode* node)
{
    // The node itself counts, so a dialog inside a choice gives that dialog and not the decision
    // around it.
    for (const DialogNode* n = node; n; n = n->parent())
        if (grammar::isDialog(n->text()))
            return n;
    return nullptr;
}

std::vector<std::string> ConversationPlayer::lines(std::string_view text)
{
    // Starts with one line, so an empty text gives one empty line and a break at the very end adds
    // an empty last line. The break is the two stored characters backslash and n; a backslash
    // before anything else is kept as text.
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out.emplace_back();
            ++i;
        } else {
            out.back() += text[i];
        }
    }
    return out;
}

// ------------------------------------------------------------------ one move

// Goes from a dialog to the next screen that shows something, running the actions of every
// spoken dialog it shows or passes through.
class ConversationPlayer::Walk {
public:
    // One Walk serves one move, so the loop detection starts afresh each time. The undo list
    // usually lives inside the last element of steps_, so nothing may be added to steps_ while the
    // Walk is in use.
    Walk(ConversationPlayer& player, std::vector<Undo>& undo) : p_(player), undo_(undo) {}

    // Arrives at d (null: the end). via: the goto node that led there, if any.
    void arrive(const DialogNode* d, const DialogNode* via)
    {
        for (;;) {
            if (!d) {
                p_.screen_ = PlayScreen{};
                p_.screen_.kind = PlayScreen::Kind::End;
                return;
            }
            // Arriving at a dialog again with nothing removed in between goes round for ever.
            const std::size_t removals = p_.removedDialogs_.size() + p_.removedChoices_.size();
            // Passing a dialog twice is fine if something was removed since, because the route may
            // then differ. Removals only grow during a move, so an equal count means nothing
            // changed and the round would repeat. As there are finitely many nodes to remove, the
            // loop must end.
            const auto [seen, first] = visited_.emplace(d, removals);
            if (!first) {
                if (seen->second == removals) {
                    stop(via, (via ? std::string(via->text()) + " in " + dialogName(enclosingDialog(via)) : std::string("A goto"))
                                  + " leads back to " + std::string(d->text())
                                  + ", round a loop of gotos that shows nothing. The play stops.");
                    return;
                }
                seen->second = removals;
            }
            // A removed dialog is passed over completely: its actions do not run, its goto is
            // ignored and its choices are not offered.
            if (p_.removedDialog(d)) {
                d = following(d);
                via = nullptr;
                continue;
            }
            if (grammar::isDecisionDialog(d)) {
                PlayScreen screen;
                screen.kind = PlayScreen::Kind::Decision;
                screen.dialog = d;
                screen.number = dialogNumber(d->text()).value_or(0);
                // The list holds only the choices still there, so positions on the screen can
                // differ from positions in the tree.
                for (const DialogNode* c = d->firstChild(); c; c = c->nextSibling())
                    if (grammar::isChoice(c->text()) && !p_.removedChoice(c))
                        screen.choices.push_back({c, choiceNumber(c), textOf(firstTextNode(c))});
                if (screen.choices.empty()) {  // every choice removed: nothing to pick
                    d = following(d);
                    via = nullptr;
                    continue;
                }
                p_.screen_ = std::move(screen);
                return;
            }
            // Actions run on arrival, before the screen is set, and so their results already
            // belong to the screen shown. They also come before the way onwards is sought, so a
            // dialog's own deletes affect its continuation.
            p_.runActions(d, undo_);
            if (const DialogNode* textNode = firstTextNode(d)) {
                PlayScreen screen;
                screen.kind = PlayScreen::Kind::Spoken;
                screen.dialog = d;
                screen.number = dialogNumber(d->text()).value_or(0);
                for (const DialogNode* c = d->firstChild(); c; c = c->nextSibling())
                    if (grammar::startsWith(c->text(), "Speaker = ")) {
                        // The first speaker node decides; later ones are not looked at.
                        screen.player = c->text() == grammar::speakerText(true);
                        break;
                    }
                screen.text = textOf(textNode);
                screen.textNode = textNode;
                p_.screen_ = std::move(screen);
                return;
            }
            // Nothing to show: on at once.
            if (!goOn(d, d, via))
                return;
        }
    }

    // Leaves the spoken dialog from: by its goto, else to the dialog that follows it. Sets d
    // and via to where it leads; false when the play stopped.
    bool goOn(const DialogNode* from, const DialogNode*& d, const DialogNode*& via)
    {
        // A dialog with a broken goto does not fall back to the one that follows it: the play
        // stops, with the goto as the culprit, so that the mistake shows.
        const DialogNode* jump = gotoOf(from);
        if (!jump) {
            d = following(from);
            via = nullptr;
            return true;
        }
        const std::optional<Reference> ref = parseReference(jump->text());
        const std::string where = std::string(jump->text()) + " in " + dialogName(enclosingDialog(jump));
        if (!ref || !ref->readable) {
            stop(jump, where + " names no dialog number. The play stops.");
            return false;
        }
        const DialogNode* target = p_.index_.find(ref->dialog);
        if (!target) {
            stop(jump, where + " names no dialog: there is no Dialog" + std::to_string(ref->dialog)
                           + ". The play stops.");
            return false;
        }
        d = target;
        via = jump;
        return true;
    }

    void leave(const DialogNode* from)
    {
        const DialogNode* d = nullptr;
        const DialogNode* via = nullptr;
        // The actions of the dialog being left ran when it was reached and are not repeated. If
        // goOn fails, it has already set the stopped screen.
        if (goOn(from, d, via))
            arrive(d, via);
    }

private:
    void stop(const DialogNode* culprit, std::string message)
    {
        // Only the screen is replaced. Variables, events and removals made earlier in the move
        // stay until back reverts them.
        p_.screen_ = PlayScreen{};
        p_.screen_.kind = PlayScreen::Kind::Stopped;
        p_.screen_.culprit = culprit;
        p_.screen_.message = std::move(message);
    }

    ConversationPlayer& p_;
    std::vector<Undo>& undo_;
    std::unordered_map<const DialogNode*, std::size_t> visited_;
};

// ------------------------------------------------------------------ the player

ConversationPlayer::ConversationPlayer(const DialogTree& tree) : tree_(tree), index_(tree) {}

void ConversationPlayer::start(const DialogNode* from)
{
    // Kept as it was given, so that restart picks the start in the same way, including the
    // fallback to Dialog1.
    startFrom_ = from;
    variables_.clear();
    events_.clear();
    removedDialogs_.clear();
    removedChoices_.clear();
    steps_.clear();
    moves_.clear();
    // A start node inside a dialog begins at that dialog. Null, or a node outside any dialog,
    // falls back to Dialog1.
    startDialog_ = enclosingDialog(from);
    if (!startDialog_)
        startDialog_ = index_.find(1);
    if (!startDialog_) {
        screen_ = PlayScreen{};
        screen_.kind = PlayScreen::Kind::Stopped;
        screen_.message = "There is no Dialog1 to start from.";
        return;
    }
    std::vector<Undo> undo;  // nothing before the first screen to go back to
    Walk(*this, undo).arrive(startDialog_, nullptr);
}

void ConversationPlayer::restart() { start(startFrom_); }

void ConversationPlayer::beginStep()
{
    // Must run before the Walk, while the screen and the number of events are still those of the
    // old state. Each caller also adds one entry to moves_, because back removes one from both
    // lists.
    steps_.push_back({screen_, events_.size(), {}});
}

bool ConversationPlayer::next()
{
    if (screen_.kind != PlayScreen::Kind::Spoken)
        return false;
    const DialogNode* from = screen_.dialog;
    beginStep();
    // A plain step is recorded as 0 and a pick as the number of its choice.
    moves_.push_back(0);
    Walk(*this, steps_.back().undo).leave(from);
    return true;
}

bool ConversationPlayer::choose(std::size_t position)
{
    if (screen_.kind != PlayScreen::Kind::Decision || position >= screen_.choices.size())
        return false;
    const DialogNode* decision = screen_.dialog;
    // Copied, because the Walk replaces the screen that holds the list of choices.
    const PlayChoice picked = screen_.choices[position];
    beginStep();
    moves_.push_back(picked.number);
    Walk walk(*this, steps_.back().undo);
    // The first dialog in the choice is entered even if it was removed; arrive then passes over
    // it. An empty choice goes on after the decision.
    if (const DialogNode* first = firstDialogChild(picked.node))
        walk.arrive(first, nullptr);
    else
        walk.arrive(following(decision), nullptr);
    return true;
}

bool ConversationPlayer::chooseNumber(std::int64_t number)
{
    if (screen_.kind != PlayScreen::Kind::Decision)
        return false;
    // Searches the choices on the screen, so a removed one is not found and gives false. If
    // several share a number, the first is taken.
    for (std::size_t i = 0; i < screen_.choices.size(); ++i)
        if (screen_.choices[i].number == number)
            return choose(i);
    return false;
}

bool ConversationPlayer::back()
{
    if (steps_.empty())
        return false;
    Step step = std::move(steps_.back());
    steps_.pop_back();
    // Changes are reverted newest first. If one move adds a variable with 1 and then sets it to 2,
    // the 1 is restored before the variable is dropped; the other way round, the index would point
    // past the end. The order also guarantees that an added variable is the last one when pop_back
    // reaches it.
    for (auto u = step.undo.rbegin(); u != step.undo.rend(); ++u) {
        switch (u->kind) {
        case Undo::Kind::VariableAdded:
            variables_.pop_back();
            break;
        case Undo::Kind::VariableChanged:
            variables_[u->at] = u->before;
            break;
        case Undo::Kind::DialogRemoved:
            removedDialogs_.erase(u->node);
            break;
        case Undo::Kind::ChoiceRemoved:
            removedChoices_.erase(u->node);
            break;
        }
    }
    // Events are only ever appended during a move, so cutting the list to its old length removes
    // exactly those of this move.
    events_.resize(step.events);
    screen_ = std::move(step.screen);
    moves_.pop_back();
    return true;
}

// ------------------------------------------------------------------ actions

void ConversationPlayer::runActions(const DialogNode* dialog, std::vector<Undo>& undo)
{
    const std::int64_t number = dialogNumber(dialog->text()).value_or(0);
    // Actions run in tree order, so a later Set of the same name wins. Only the start of the text
    // is compared: "Call = x" is recorded as "x", and any other Call with all that follows its
    // first four letters.
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling()) {
        const std::string t(c->text());
        if (grammar::startsWith(t, "Set"))
            setVariable(c, number, undo);
        else if (grammar::startsWith(t, "Call"))
            events_.push_back({PlayEvent::Kind::Call, number, c,
                               grammar::startsWith(t, "Call = ") ? t.substr(7) : t.substr(4)});
        else if (grammar::startsWith(t, "Delete"))
            removeTarget(c, number, undo);
    }
}

void ConversationPlayer::setVariable(const DialogNode* action, std::int64_t dialog, std::vector<Undo>& undo)
{
    // "Set " type " " name " = " value
    std::string_view rest(action->text());
    rest.remove_prefix(grammar::startsWith(rest, "Set ") ? 4 : 3);
    PlayVariable v;
    v.dialog = dialog;
    const std::size_t blank = rest.find(' ');
    // The search starts behind the first blank. "int gold = 5" has its blank at 3 and its equals
    // part at 8, which gives type "int", name "gold" and value "5". In "gold = 5" the only match
    // begins at that first blank, so nothing is found and the whole rest becomes the name.
    const std::size_t equals = rest.find(" = ", blank == std::string_view::npos ? 0 : blank + 1);
    if (blank != std::string_view::npos && equals != std::string_view::npos) {
        v.type = std::string(rest.substr(0, blank));
        v.name = std::string(rest.substr(blank + 1, equals - blank - 1));
        v.value = std::string(rest.substr(equals + 3));
    } else {
        v.name = std::string(rest);
    }
    for (std::size_t i = 0; i < variables_.size(); ++i)
        if (variables_[i].name == v.name) {
            // The old value has to be saved before the new one is moved over it. Variables are
            // matched by name alone, so type and setting dialog are replaced as well, while the
            // position in the list stays.
            undo.push_back({Undo::Kind::VariableChanged, variables_[i], i, nullptr});
            variables_[i] = std::move(v);
            return;
        }
    undo.push_back({Undo::Kind::VariableAdded, {}, variables_.size(), nullptr});
    variables_.push_back(std::move(v));
}

void ConversationPlayer::removeTarget(const DialogNode* action, std::int64_t dialog, std::vector<Undo>& undo)
{
    const std::string t(action->text());
    const std::optional<Reference> ref = parseReference(t);
    // A delete that finds no target leaves a note among the events and the play goes on, whereas a
    // goto without a target stops it.
    if (!ref || !ref->readable) {
        events_.push_back({PlayEvent::Kind::Note, dialog, action, t + ": names no dialog number; nothing removed"});
        return;
    }
    const ResolvedReference r = resolveReference(*ref, index_);
    switch (r.state) {
    case ResolvedReference::State::Resolved:
        if (ref->kind == Reference::Kind::DeleteChoice) {
            // Undo is noted only if this delete really removed something. Otherwise going back one
            // move would bring back a choice that an earlier move had removed. The event is
            // recorded in both cases.
            if (removedChoices_.insert(r.choice).second)
                undo.push_back({Undo::Kind::ChoiceRemoved, {}, 0, r.choice});
            events_.push_back({PlayEvent::Kind::RemovedChoice, dialog, action,
                               "choice " + std::to_string(ref->choice) + " of " + std::string(r.dialog->text()) + " removed"});
        } else {
            // The same rule as for choices: a repeated delete adds an event but no undo entry.
            if (removedDialogs_.insert(r.dialog).second)
                undo.push_back({Undo::Kind::DialogRemoved, {}, 0, r.dialog});
            events_.push_back({PlayEvent::Kind::RemovedDialog, dialog, action, std::string(r.dialog->text()) + " removed"});
        }
        return;
    case ResolvedReference::State::NoNumber:
        events_.push_back({PlayEvent::Kind::Note, dialog, action, t + ": names no dialog number; nothing removed"});
        return;
    case ResolvedReference::State::NoDialog:
        events_.push_back({PlayEvent::Kind::Note, dialog, action,
                           t + ": there is no Dialog" + std::to_string(ref->dialog) + "; nothing removed"});
        return;
    case ResolvedReference::State::NoChoice:
        events_.push_back({PlayEvent::Kind::Note, dialog, action,
                           t + ": " + std::string(r.dialog->text()) + " has no choice " + std::to_string(ref->choice)
                               + "; nothing removed"});
        return;
    case ResolvedReference::State::NotDecision:
        events_.push_back({PlayEvent::Kind::Note, dialog, action,
                           t + ": " + std::string(r.dialog->text()) + " is a spoken dialog, not a decision; nothing removed"});
        return;
    }
}

} // namespace core
