// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ChoiceEditing.h"

#include "core/NodeGrammar.h"
#include "core/References.h"

#include <string>

namespace core {

namespace {
// Looks through the whole subtree, depth first, without testing the node itself. removeChoice and
// moveChoice use the answer to decide whether the tree's list must be refreshed.
bool hasDialogBelow(const DialogNode* node)
{
    for (const DialogNode* c = node->firstChild(); c; c = c->nextSibling())
        if (grammar::isDialogShort(c->text()) || hasDialogBelow(c))
            return true;
    return false;
}

// One slot per choice plus an unused slot 0, so that old numbers index the vector directly: a
// decision of three choices gets four slots. A slot left at 0 reads as removed, so the callers
// must fill in the choices that stay.
ChoiceRenumbering numbersOf(const DialogNode* decision)
{
    ChoiceRenumbering r;
    r.newNumber.push_back(0);
    for (const DialogNode* c = decision->firstChild(); c; c = c->nextSibling())
        if (grammar::isChoice(c->text()))
            r.newNumber.push_back(0);
    return r;
}

// The number a choice node's caption holds, or 0.
std::int64_t captionNumber(const DialogNode* choice)
{
    const std::string caption = grammar::fromCharacter(choice->text(), 10);
    // An empty caption or one of more than nine digits counts as no number, which keeps the sum
    // below 10^9.
    if (caption.empty() || caption.size() > 9)
        return 0;
    std::int64_t n = 0;
    for (char ch : caption) {
        if (ch < '0' || ch > '9')
            return 0;
        n = n * 10 + (ch - '0');
    }
    return n;
}
} // namespace

DialogNode* decisionOf(const DialogNode* node)
{
    // Three steps cover a text node, its choice and the decision. The first dialog met settles the
    // answer, so a node of a spoken dialog placed in a choice gives null and not the decision
    // further out.
    for (int up = 0; node && up < 3; ++up, node = node->parent())
        if (grammar::isDialog(node->text()))
            return grammar::isDecisionDialog(node) ? const_cast<DialogNode*>(node) : nullptr;
    return nullptr;
}

DialogNode* choiceNodeOf(const DialogNode* node)
{
    if (!node)
        return nullptr;
    if (grammar::isChoice(node->text()))
        return const_cast<DialogNode*>(node);
    // A dialog placed in a choice also has the choice as its parent, but it is a unit of its own
    // and is left out.
    if (node->parent() && grammar::isChoice(node->parent()->text()) && !grammar::isDialog(node->text()))
        return node->parent();
    return nullptr;
}

std::vector<ChoiceDeleteAction> choiceDeletesOf(const DialogTree& tree, const DialogNode* decision)
{
    std::vector<ChoiceDeleteAction> found;
    const std::optional<std::int64_t> number = decision ? dialogNumber(decision->text()) : std::nullopt;
    if (!number)
        return found;
    tree.forEach([&](DialogNode* n) {
        if (!grammar::startsWith(n->text(), "Delete"))
            return;
        // The same choice number can be named for many decisions, so the dialog number must match
        // too; "Delete = 2 from 5" is found only for the decision numbered 5.
        const std::optional<Reference> r = parseReference(n->text());
        if (r && r->readable && r->kind == Reference::Kind::DeleteChoice && r->dialog == *number)
            found.push_back({n, r->choice});
    });
    return found;
}

bool renumberChoices(DialogTree& tree, DialogNode* decision)
{
    bool changed = false;
    std::int64_t k = 0;
    for (DialogNode* c = decision ? decision->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (!grammar::isChoice(c->text()))
            continue;
        const std::string text = grammar::choiceText(std::to_string(++k));
        // Captions that are already right are not written, so a decision numbered 1..n stays
        // untouched and the result is false.
        if (c->text() != text) {
            tree.setText(c, text);
            changed = true;
        }
    }
    return changed;
}

DialogNode* addChoiceToDecision(DialogTree& tree, DialogNode* decision, std::string_view text)
{
    if (!grammar::isDecisionDialog(decision))
        return nullptr;
    std::int64_t count = 0;
    for (const DialogNode* c = decision->firstChild(); c; c = c->nextSibling())
        count += grammar::isChoice(c->text()) ? 1 : 0;
    // The new number comes from the count of choices, not from the highest caption: after three
    // choices the new one is 4.
    DialogNode* choice = tree.addChild(decision, grammar::choiceText(std::to_string(count + 1)));
    tree.addChild(choice, grammar::choiceTextNode(text));
    return choice;
}

ChoiceRenumbering removeChoice(DialogTree& tree, DialogNode* choice)
{
    DialogNode* decision = choice ? choice->parent() : nullptr;
    if (!decision || !grammar::isChoice(choice->text()) || decision->childCount() < 2)
        return {};
    ChoiceRenumbering r = numbersOf(decision);
    std::int64_t k = 0, next = 0;
    for (const DialogNode* c = decision->firstChild(); c; c = c->nextSibling()) {
        if (!grammar::isChoice(c->text()))
            continue;
        const std::int64_t old = captionNumber(c);
        ++k;
        // Delete actions name choices by caption, so the old caption picks the slot; a caption
        // that is no number or out of range falls back to the choice's place k. Removing the
        // second of three choices gives {0, 1, 0, 2}.
        const std::int64_t slot = old > 0 && old < static_cast<std::int64_t>(r.newNumber.size()) ? old : k;
        r.newNumber[static_cast<std::size_t>(slot)] = c == choice ? 0 : ++next;
    }
    // Must be asked before the removal, which takes the choice's subtree out of the tree.
    const bool dialogs = hasDialogBelow(choice);
    tree.remove(choice);
    renumberChoices(tree, decision);
    if (dialogs)
        tree.refreshlist();
    return r;
}

ChoiceRenumbering moveChoice(DialogTree& tree, DialogNode* choice, bool up)
{
    DialogNode* decision = choice ? choice->parent() : nullptr;
    if (!decision || !grammar::isChoice(choice->text()))
        return {};
    DialogNode* other = up ? tree.prevSibling(choice) : choice->nextSibling();
    // At either end there is no neighbour that is a choice, and nothing has been changed yet.
    if (!other || !grammar::isChoice(other->text()))
        return {};
    ChoiceRenumbering r = numbersOf(decision);
    const std::int64_t a = captionNumber(choice), b = captionNumber(other);
    // Every number first maps to itself, then the two that trade places are swapped: moving choice
    // 2 of 3 up gives {0, 2, 1, 3}.
    for (std::size_t i = 1; i < r.newNumber.size(); ++i)
        r.newNumber[i] = static_cast<std::int64_t>(i);
    const auto inRange = [&](std::int64_t n) { return n > 0 && n < static_cast<std::int64_t>(r.newNumber.size()); };
    if (inRange(a) && inRange(b))
        std::swap(r.newNumber[static_cast<std::size_t>(a)], r.newNumber[static_cast<std::size_t>(b)]);
    const bool dialogs = hasDialogBelow(choice) || hasDialogBelow(other);
    // Moving down is done as moving the next choice up, so one tree operation serves both
    // directions.
    if (up)
        tree.moveBefore(choice, other);
    else
        tree.moveBefore(other, choice);
    renumberChoices(tree, decision);
    if (dialogs)
        tree.refreshlist();
    return r;
}

std::vector<DialogNode*> followChoices(DialogTree& tree, const std::vector<ChoiceDeleteAction>& actions,
                                       const ChoiceRenumbering& renumbering)
{
    std::vector<DialogNode*> rewritten;
    for (const ChoiceDeleteAction& a : actions) {
        // An action that stood inside a removed choice went with it, so its pointer must be
        // checked before the node is read.
        if (!tree.contains(a.node))
            continue;
        const std::int64_t now = renumbering.map(a.choice);
        // The map returns 0 for a removed choice and the number itself where nothing moved or the
        // number is out of range; neither needs a write.
        if (now == 0 || now == a.choice)
            continue;
        // The text is parsed afresh, so only the choice number is replaced and the dialog number
        // stays as the node gives it now, even if the dialogs were renumbered since the action was
        // collected.
        std::optional<Reference> r = parseReference(a.node->text());
        if (!r || !r->readable || r->kind != Reference::Kind::DeleteChoice)
            continue;
        r->choice = now;
        tree.setText(a.node, referenceText(*r));
        rewritten.push_back(a.node);
    }
    return rewritten;
}

std::string_view choiceTextOf(const DialogNode* choice)
{
    const DialogNode* text = choice ? choice->firstChild() : nullptr;
    // Only the first child counts as the choice's text; 7 below is the length of "Text = ".
    if (!text || !grammar::startsWith(text->text(), "Text = "))
        return {};
    return text->text().substr(7);
}

void setChoiceText(DialogTree& tree, DialogNode* choice, std::string_view text)
{
    DialogNode* node = choice ? choice->firstChild() : nullptr;
    const std::string wanted = grammar::choiceTextNode(text);
    if (node && grammar::startsWith(node->text(), "Text = ")) {
        if (node->text() != wanted)
            tree.setText(node, wanted);
    } else if (choice) {
        // The text node has to be the first child, because choiceTextOf reads no other, so it is
        // moved ahead of whatever stood first.
        DialogNode* added = tree.addChild(choice, wanted);
        if (node)
            tree.moveBefore(added, node);
    }
}

} // namespace core
