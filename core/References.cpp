// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/References.h"

#include "core/NodeGrammar.h"

namespace core {

namespace {

constexpr std::string_view kArrow = "\xE2\x86\x92";     // →
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …
// The largest value of 18 digits, 999999999999999999, stays below the std::int64_t limit of about
// 9.22e18, so digits needs no overflow check; 19 digits could pass that limit.
constexpr std::size_t kMaxDigits = 18;                  // fits std::int64_t

// Reads a whole run of decimal digits; no value when text is empty, holds anything else or
// is too long for a number.
std::optional<std::int64_t> digits(std::string_view text)
{
    if (text.empty() || text.size() > kMaxDigits)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // For "407" the value goes 4, 40, 407. Signs are refused above, so a result is never
        // negative, which finish relies on; leading zeros are accepted here, "007" giving 7.
        value = value * 10 + (c - '0');
    }
    return value;
}

// The text of a node "Text = ..." after its prefix, or no value.
std::optional<std::string_view> textAfterPrefix(const DialogNode* node)
{
    constexpr std::string_view prefix = "Text = ";
    if (!node || !grammar::startsWith(node->text(), prefix))
        return std::nullopt;
    return std::string_view(node->text()).substr(prefix.size());
}

// What a dialog says first: its spoken text, or the text of its first choice.
std::optional<std::string_view> openingText(const DialogNode* dialog)
{
    // The first child is used without a null test, so this relies on isDecisionDialog accepting
    // only a dialog that has one. A choice without children is fine, as textAfterPrefix takes
    // null.
    if (grammar::isDecisionDialog(dialog))
        return textAfterPrefix(dialog->firstChild()->firstChild());
    for (const DialogNode* c = dialog->firstChild(); c; c = c->nextSibling())
        if (const auto text = textAfterPrefix(c))
            return text;
    return std::nullopt;
}

// Gives the whole tail including its ": ", or nothing for missing or empty text, so describeTarget
// can append the result without testing it.
std::string quotedWords(std::optional<std::string_view> text)
{
    if (!text || text->empty())
        return {};
    return ": \"" + firstWords(*text) + "\"";
}

// In UTF-8 every byte after the first of a character has the top bits 10; any other byte starts a
// character.
bool utf8Start(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

} // namespace

// ------------------------------------------------------------------ reading references

std::optional<Reference> parseReference(std::string_view text)
{
    // Three outcomes: no value when the text is no reference at all, a Reference not marked
    // readable when only its first word fits, and a readable one once every number was read.
    // resolveReference turns the second into NoNumber.
    Reference ref;
    std::string_view rest;
    if (grammar::startsWith(text, "Goto")) {
        ref.kind = Reference::Kind::Goto;
        if (!grammar::startsWith(text, "Goto = "))
            return ref;
        rest = text.substr(7);
    } else if (grammar::startsWith(text, "Delete")) {
        ref.kind = Reference::Kind::DeleteDialog;
        if (!grammar::startsWith(text, "Delete = "))
            return ref;
        rest = text.substr(9);
    } else {
        return std::nullopt;
    }
    if (const auto n = digits(rest)) {
        ref.dialog = *n;
        ref.readable = true;
        return ref;
    }
    // For "Delete = 2 from 5", rest is "2 from 5": " from " is found at 1, choice 2 is read before
    // it and dialog 5 from position 7 on. The kind changes only when both numbers read, so a
    // half-readable text stays an unreadable DeleteDialog.
    if (ref.kind == Reference::Kind::DeleteDialog) {
        const std::size_t from = rest.find(" from ");
        if (from != std::string_view::npos) {
            const auto k = digits(rest.substr(0, from));
            const auto n = digits(rest.substr(from + 6));
            if (k && n) {
                ref.kind = Reference::Kind::DeleteChoice;
                ref.choice = *k;
                ref.dialog = *n;
                ref.readable = true;
            }
        }
    }
    return ref;
}

// The counterpart of parseReference; finish uses it to write a reference back with its new dialog
// number.
std::string referenceText(const Reference& reference)
{
    switch (reference.kind) {
    case Reference::Kind::Goto:
        return grammar::gotoText(reference.dialog);
    case Reference::Kind::DeleteDialog:
        return grammar::deleteDialogText(reference.dialog);
    case Reference::Kind::DeleteChoice:
        return grammar::deleteChoiceText(reference.choice, reference.dialog);
    }
    return {};
}

std::optional<std::int64_t> dialogNumber(std::string_view text)
{
    if (!grammar::isDialog(text))
        return std::nullopt;
    const std::string_view number = text.substr(6);
    if (number.size() > 1 && number[0] == '0')
        return std::nullopt;  // "Dialog03" is not the text of dialog 3
    return digits(number);
}

std::int64_t owningDialogNumber(const DialogNode* node)
{
    if (!node)
        return 0;
    // A dialog, or a node without a parent, stands for itself; for other nodes getparentnode
    // supplies the dialog. 0 is the answer whenever no number can be read.
    const DialogNode* dialog = grammar::isDialog(node->text()) || !node->parent() ? node : getparentnode(node);
    const auto number = dialog ? dialogNumber(dialog->text()) : std::nullopt;
    return number ? *number : 0;
}

// ------------------------------------------------------------------ the dialog index

void DialogIndex::reset(int nodeCount)
{
    // After a renumbering the numbers run from 1 to at most the count of nodes.
    byNumber_.assign(static_cast<std::size_t>(nodeCount < 0 ? 0 : nodeCount) + 1, nullptr);
    others_.clear();
}

void DialogIndex::rebuild(const DialogTree& tree)
{
    reset(tree.count());
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder())
        if (const auto number = dialogNumber(n->text()))
            add(n, *number);
}

void DialogIndex::add(const DialogNode* dialog, std::int64_t number)
{
    if (number >= 0 && static_cast<std::uint64_t>(number) < byNumber_.size()) {
        const DialogNode*& slot = byNumber_[static_cast<std::size_t>(number)];
        // When two dialogs carry the same number, the first one added stays, as emplace does for
        // others_ below. With callers adding in tree order, the upper dialog wins.
        if (!slot)
            slot = dialog;
        return;
    }
    others_.emplace(number, dialog);  // keeps the first
}

const DialogNode* DialogIndex::find(std::int64_t number) const
{
    // This range test must match the one in add, or a dialog would be stored in one container and
    // sought in the other. An empty slot gives null, meaning no such dialog.
    if (number >= 0 && static_cast<std::uint64_t>(number) < byNumber_.size())
        return byNumber_[static_cast<std::size_t>(number)];
    const auto it = others_.find(number);
    return it == others_.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ following references

const DialogNode* choiceOf(const DialogNode* decision, std::int64_t choice)
{
    // The whole node text must match, so choice 1 is not mistaken for choice 10.
    const std::string wanted = grammar::choiceText(std::to_string(choice));
    for (const DialogNode* c = decision ? decision->firstChild() : nullptr; c; c = c->nextSibling())
        if (c->text() == wanted)
            return c;
    return nullptr;
}

ResolvedReference resolveReference(const Reference& reference, const DialogIndex& index)
{
    ResolvedReference r;
    r.reference = reference;
    if (!reference.readable) {
        r.state = ResolvedReference::State::NoNumber;
        return r;
    }
    r.dialog = index.find(reference.dialog);
    if (!r.dialog) {
        r.state = ResolvedReference::State::NoDialog;
        return r;
    }
    if (reference.kind != Reference::Kind::DeleteChoice) {
        r.state = ResolvedReference::State::Resolved;
        return r;
    }
    // r.dialog is already set here and stays set for NotDecision and NoChoice; describeTarget
    // reads its text in both states.
    if (!grammar::isDecisionDialog(r.dialog)) {
        r.state = ResolvedReference::State::NotDecision;
        return r;
    }
    r.choice = choiceOf(r.dialog, reference.choice);
    r.state = r.choice ? ResolvedReference::State::Resolved : ResolvedReference::State::NoChoice;
    return r;
}

std::string firstWords(std::string_view text, std::size_t maxChars)
{
    std::size_t chars = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!utf8Start(text[i]))
            continue;
        // Tested before counting, so a text of exactly maxChars characters is returned whole,
        // without an ellipsis. The cut lies on the first byte of a character and never splits one.
        if (chars == maxChars) {
            cut = i;
            break;
        }
        ++chars;
    }
    if (cut == text.size())
        return std::string(text);
    std::string_view head = text.substr(0, cut);
    // Cut at the last blank when it leaves at least half the words.
    const std::size_t blank = head.find_last_of(' ');
    // With maxChars 10, "Hello brave world" is cut to "Hello brav"; the blank at 5 is not below 10
    // / 2, so "Hello…" results. An earlier blank would lose too much, and the word is then cut in
    // the middle. Positions here are bytes, not characters.
    if (blank != std::string_view::npos && blank >= cut / 2)
        head = head.substr(0, blank);
    while (!head.empty() && head.back() == ' ')
        head.remove_suffix(1);
    return std::string(head) + std::string(kEllipsis);
}

std::string describeTarget(const ResolvedReference& r)
{
    std::string out(kArrow);
    out += ' ';
    const std::string number = std::to_string(r.reference.dialog);
    switch (r.state) {
    case ResolvedReference::State::NoNumber:
        return out + "no dialog number";
    case ResolvedReference::State::NoDialog:
        return out + "no Dialog " + number;
    case ResolvedReference::State::NotDecision:
        return out + std::string(r.dialog->text()) + " is no decision";
    case ResolvedReference::State::NoChoice:
        return out + std::string(r.dialog->text()) + " has no choice " + std::to_string(r.reference.choice);
    case ResolvedReference::State::Resolved:
        break;
    }
    out += r.dialog->text();
    // resolveReference sets a choice only for a resolved DeleteChoice; the quoted words then come
    // from the choice's first child instead of the dialog's opening.
    if (r.choice)
        return out + ", choice " + std::to_string(r.reference.choice)
               + quotedWords(textAfterPrefix(r.choice->firstChild()));
    return out + quotedWords(openingText(r.dialog));
}

std::string describeDeletedTarget() { return std::string(kArrow) + " its dialog was deleted"; }

// ------------------------------------------------------------------ keeping references

ReferenceKeeper::ReferenceKeeper(DialogTree& tree, bool enabled, const std::unordered_set<const DialogNode*>* ignored)
    : tree_(tree)
{
    if (!enabled)
        return;
    // One walk: the dialogs by number, and every reference to follow.
    DialogIndex index;
    index.reset(tree.count());
    // Collected first and looked up after the walk, because a reference can stand above the dialog
    // it names.
    std::vector<std::pair<const DialogNode*, Reference>> references;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder()) {
        if (const auto number = dialogNumber(n->text())) {
            index.add(n, *number);
            continue;
        }
        const auto ref = parseReference(n->text());
        if (ref && ref->readable && !(ignored && ignored->count(n)))
            references.emplace_back(n, *ref);
    }
    kept_.reserve(references.size());
    // A reference whose number names no dialog at this point has nothing to follow; it is neither
    // rewritten nor reported later.
    for (const auto& [node, ref] : references)
        if (const DialogNode* target = index.find(ref.dialog))
            kept_.emplace(node, Kept{ref, target});
}

// Meant to run after the tree was changed and renumbered. The stored node pointers may belong to
// nodes that are gone, so they serve only as keys to compare; text is read solely from nodes met
// in the walk.
std::vector<DialogNode*> ReferenceKeeper::finish()
{
    std::vector<DialogNode*> deleted;
    if (kept_.empty())
        return deleted;
    std::unordered_map<const DialogNode*, std::int64_t> numbers;  // target -> its number now
    numbers.reserve(kept_.size());
    // -1 means "not met in the walk", which no dialog number can be. References to the same dialog
    // share one entry.
    for (const auto& [node, kept] : kept_)
        numbers.emplace(kept.target, -1);
    // Only dialog nodes can be targets and only "Goto"/"Delete" nodes references: other
    // nodes are passed over without a look-up.
    std::vector<DialogNode*> live;
    live.reserve(kept_.size());
    for (DialogNode* n = tree_.firstTopLevel(); n; n = n->nextInTreeOrder()) {
        const std::string text(n->text());
        if (text.empty() || (text[0] != 'D' && text[0] != 'G'))
            continue;
        if (grammar::isDialog(text)) {
            if (const auto it = numbers.find(n); it != numbers.end())
                if (const auto number = dialogNumber(text))
                    it->second = *number;
        } else if (kept_.count(n)) {
            live.push_back(n);
        }
    }
    // Rewriting waits until the walk has ended, since a target's new number may be found only
    // after the reference to it. The order of live makes the returned list follow tree order.
    for (DialogNode* n : live) {
        Kept kept = kept_.at(n);
        const std::int64_t now = numbers.at(kept.target);
        if (now < 0) {
            deleted.push_back(n);  // the dialog went (or no longer reads as one)
            continue;
        }
        if (now == kept.reference.dialog)
            continue;
        // Only the dialog number follows its target: choice 2 of dialog 5 becomes choice 2 of
        // dialog 4 when that dialog is now number 4.
        kept.reference.dialog = now;
        tree_.setText(n, referenceText(kept.reference));
    }
    // The keeper is good for one run; a second call finds nothing kept and returns an empty list.
    kept_.clear();
    return deleted;
}

} // namespace core
