// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EditorCommands.h"

#include "core/NodeGrammar.h"

namespace core {

using namespace grammar;

namespace {

// Carries out editor commands on a DialogTree: building dialogs, finding places and targets, and
// updating, deleting, moving and searching nodes. What a node is follows from its text, so the
// commands create and test texts through the grammar functions. Deleting takes two steps:
// planDelete decides without changing anything, and carryOutDelete acts on the plan, which has to
// happen while its target still exists. Commands that shift dialogs either call refreshlist or
// leave the numbers to the next renumbering. No state is kept here; a search hands its position
// from call to call.
DialogNode* addDialogNode(DialogTree& tree, DialogNode* sibling, DialogNode* intoParent, std::int32_t image)
{
    // The new dialog takes the next counter value; the renumbering that runs when its first
    // child is created gives it the number of its place in the tree.
    const std::int32_t number = tree.dialogCounter() + 1;
    tree.setDialogCounter(number);
    DialogNode* dialog = sibling      ? tree.addSibling(sibling, dialogText(number))
                         : intoParent ? tree.addChild(intoParent, dialogText(number))
                                      : tree.addTopLevel(dialogText(number));
    tree.setImageIndex(dialog, image);
    return dialog;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool containsUpper(std::string_view hay, const std::string& upperNeedle)
{
    // upperNeedle has to be in upper case already. The size test also keeps the unsigned
    // subtraction below from wrapping: 5 characters and a needle of 3 give last = 2, so starts 0
    // to 2 are tried.
    if (upperNeedle.empty() || hay.size() < upperNeedle.size())
        return false;
    const std::size_t last = hay.size() - upperNeedle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        std::size_t k = 0;
        while (k < upperNeedle.size() && upperAscii(hay[i + k]) == upperNeedle[k])
            ++k;
        if (k == upperNeedle.size())
            return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ adding dialogs

DialogNode* addSpokenDialog(DialogTree& tree, DialogNode* sibling, const std::string& text, bool player,
                            DialogNode* intoParent)
{
    DialogNode* dialog = addDialogNode(tree, sibling, intoParent, kSpokenImage);
    tree.addChild(dialog, typeText());
    tree.addChild(dialog, speakerText(player));
    tree.addChild(dialog, spokenText(text));
    return dialog;
}

DialogNode* addDecisionDialog(DialogTree& tree, DialogNode* sibling, const std::vector<ChoiceRow>& rows,
                              DialogNode* intoParent)
{
    // Returning before addDialogNode leaves tree and counter untouched when there are no rows.
    if (rows.empty())
        return nullptr;
    DialogNode* dialog = addDialogNode(tree, sibling, intoParent, kDecisionImage);
    for (const ChoiceRow& row : rows) {
        DialogNode* choice = tree.addChild(dialog, choiceText(row.caption));
        tree.addChild(choice, choiceTextNode(row.text));
    }
    return dialog;
}

// ------------------------------------------------------------------ placement

std::vector<PlacementRow> placementRows(const DialogTree& tree)
{
    std::vector<PlacementRow> rows;
    int i = 0;
    for (const DialogNode* n = tree.firstTopLevel(); n; n = n->nextInTreeOrder(), ++i) {
        if (!isChoiceForPlacement(n->text()))
            continue;
        PlacementRow row;
        row.choice = fromCharacter(n->text(), 9);
        // i counts every node, not just choices, so item can go to placementTarget, which looks it
        // up with nodeAt. It holds until the tree's structure changes.
        row.item = i;
        if (const DialogNode* first = n->firstChild())
            row.text = fromCharacter(first->text(), 7);
        rows.push_back(std::move(row));
    }
    return rows;
}

PlacementTarget placementTarget(const DialogTree& tree, int item)
{
    PlacementTarget target;
    DialogNode* choice = tree.nodeAt(item);
    DialogNode* next = tree.nodeAt(item + 1);
    // A first child directly follows its parent in tree order. Given as sibling, it leads
    // addSibling to the end of the choice's children; a childless choice is passed as the parent
    // instead. An item out of range gives a null intoParent.
    if (choice && next && next->parent() == choice)
        target.sibling = next;
    else
        target.intoParent = choice;
    return target;
}

bool moveLastBeforeDialog(DialogTree& tree, std::int32_t n)
{
    const int index = dlgnumber(tree, n);
    if (index < 0)
        return false;
    // The result is true even when moveBefore finds nothing to move, for example when dialog n is
    // itself the last top-level node. Numbers stay as they are until the next renumbering.
    tree.moveBefore(lastlvl0node(tree), tree.nodeAt(index));
    return true;
}

// ------------------------------------------------------------------ actions

ActionTarget checkActionTarget(const DialogNode* selected)
{
    if (!selected || !isDialog(selected->text()))
        return ActionTarget::NoDialog;
    if (isDecisionDialog(selected))
        return ActionTarget::Decision;
    return ActionTarget::Dialog;
}

bool gotoAlreadyPresent(const DialogNode* dialog)
{
    if (!dialog)
        return false;
    // Children stand one level below the dialog. The walk ends at the first node of another level,
    // be it a child's own child or whatever follows the dialog.
    const int level = DialogTree::levelOf(dialog) + 1;
    for (const DialogNode* n = dialog->firstChild(); n && DialogTree::levelOf(n) == level; n = n->nextInTreeOrder())
        if (isGoto(n->text()))
            return true;
    return false;
}

DialogNode* deleteActionTarget(const DialogTree& tree, std::int64_t n)
{
    const std::string wanted = dialogText(n);
    // Takes the first match that has children, whereas dlgnumber takes the last match, with or
    // without children.
    for (DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder())
        if (node->hasChildren() && node->text() == wanted)
            return node;
    return nullptr;
}

std::string deleteActionText(const DialogNode* target, std::int64_t choice, std::int64_t n)
{
    return isDecisionDialog(target) ? deleteChoiceText(choice, n) : deleteDialogText(n);
}

std::optional<bool> choiceFieldEnabled(const DialogTree& tree, std::int64_t n)
{
    const std::string wanted = dialogText(n);
    std::optional<bool> enabled;
    for (const DialogNode* node = tree.firstTopLevel(); node; node = node->nextInTreeOrder()) {
        if (node->text() != wanted)
            continue;
        const DialogNode* next = node->nextInTreeOrder();
        // The last matching dialog decides. No match leaves the result without a value, which
        // differs from false, where the dialog exists but no choice directly follows it.
        enabled = next && isChoice(next->text());
    }
    return enabled;
}

// ------------------------------------------------------------------ update and delete

UpdateResult updateNode(DialogTree& tree, DialogNode* selected, const std::string& text)
{
    if (!selected)
        return UpdateResult::NothingSelected;
    // The order of the checks decides the answer: empty text for a first child gives Protected,
    // not EmptyField. Index 0 also covers the first top-level node.
    if (tree.indexAmongSiblings(selected) == 0 || isDialog(selected->text()))
        return UpdateResult::Protected;
    if (text.empty())
        return UpdateResult::EmptyField;
    if (isRoot(selected->text()))
        return UpdateResult::RootText;
    tree.setText(selected, text);
    return UpdateResult::Updated;
}

DeletePlan planDelete(const DialogTree& tree, const DialogNode* selected)
{
    DeletePlan plan;
    if (!selected)
        return plan;
    DialogNode* self = const_cast<DialogNode*>(selected);
    const std::string t(selected->text());
    if (selected == tree.firstTopLevel()) {
        // The root node itself (tree index 0) stays, whatever its text has become.
        plan.step = DeleteStep::RootRefused;
    } else if (!selected->parent()) {
        // Every other top-level node is a dialog as a whole, also when its text was changed in
        // place or it is a stray configuration node of a tree without a root.
        plan = {DeleteStep::AskDialog, self};
    } else if (isRoot(t)) {
        plan.step = DeleteStep::RootRefused;
    } else if (isDialogShort(t)) {
        plan = {DeleteStep::AskDialog, self};
    } else if (isAction(t)) {
        plan = {DeleteStep::AtOnce, self};
    } else {
        // selected has a parent here, so the target is not null. Without an enclosing dialog it is
        // the top-level ancestor, and carryOutDelete refuses if that is the tree's first node. A
        // choice also gets its enclosing dialog as target, with a step of its own.
        plan.target = getparentnode(selected);
        plan.step = isChoice(t) ? DeleteStep::AskChoice : DeleteStep::AskEnclosing;
    }
    return plan;
}

bool carryOutDelete(DialogTree& tree, const DeletePlan& plan)
{
    switch (plan.step) {
    case DeleteStep::Nothing:
    case DeleteStep::RootRefused:
        return false;
    case DeleteStep::AtOnce:
        tree.remove(plan.target);
        return true;
    case DeleteStep::AskChoice:
    case DeleteStep::AskEnclosing:
    case DeleteStep::AskDialog:
        if (!plan.target || plan.target == tree.firstTopLevel())
            return false;
        // remove may free the target, so a plan can be carried out just once.
        tree.remove(plan.target);
        tree.refreshlist();
        return true;
    }
    return false;
}

bool dropDialog(DialogTree& tree, DialogNode* dragged, DialogNode* target)
{
    if (!dragged || !target || !isDialog(dragged->text()) || !isDialog(target->text()))
        return false;
    // If dialog 3 is dropped on dialog 1, the order becomes 3, 1, 2, and refreshlist makes them
    // read 1, 2, 3 at once. A drop that moves nothing still returns true.
    tree.moveBefore(dragged, target);
    tree.refreshlist();
    return true;
}

// ------------------------------------------------------------------ search

SearchOutcome searchStep(const DialogTree& tree, std::string_view text, std::int32_t position)
{
    SearchOutcome out;
    // -1 starts from the top. In a tree of 5 nodes a match at index 2 returns position 3, so the
    // next call goes on behind it. Without a further match pos reaches 5, position becomes -1 and
    // the call after that starts over.
    std::int32_t pos = position == -1 ? 0 : position;
    std::string needle(text);
    for (char& c : needle)
        c = upperAscii(c);
    const int count = tree.count();
    if (pos >= 0 && pos < count) {
        // pos rises in step with n and so remains its tree index. An empty needle matches nothing
        // and runs to the end.
        for (const DialogNode* n = tree.nodeAt(pos); n; n = n->nextInTreeOrder()) {
            if (containsUpper(n->text(), needle)) {
                out.found = pos;
                out.position = pos + 1;
                return out;
            }
            ++pos;
        }
    }
    // The end of the tree was reached without a match. A position beyond the end (the tree
    // shrank since the last match) counts as the end as well, so the search never sticks.
    if (pos >= count || pos < 0) {
        out.position = -1;
        out.reachedEnd = true;
    } else {
        out.position = pos;
    }
    return out;
}

} // namespace core
