// SPDX-License-Identifier: GPL-3.0-or-later
// Changing a decision after it was made: choices added, removed and moved, numbered 1..n
// again, and the delete actions naming its choices found and made to follow them.
#include "core/ChoiceEditing.h"
#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using core::DialogNode;
using core::DialogTree;
namespace grammar = core::grammar;

// Root, Dialog1 spoken, Dialog2 a decision "a", "b", "c" with a dialog placed in "b",
// Dialog4 spoken with "Delete = 1 from 2", "Delete = 2 from 2", "Delete = 3 from 2".
struct Decision {
    DialogTree tree;
    // Both pointers name nodes inside tree, so they are only usable while those nodes stay in it.
    DialogNode* decision = nullptr;
    DialogNode* last = nullptr;
    Decision()
    {
        tree.addTopLevel(grammar::rootText());
        core::addSpokenDialog(tree, nullptr, "Hello.", false);
        decision = core::addDecisionDialog(tree, nullptr, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
        // childAt(1) is the choice "b". The dialog placed there takes number 3, which makes the
        // spoken dialog after the decision Dialog4. Removing "b" therefore has to bring that one
        // down to Dialog3.
        core::addSpokenDialog(tree, nullptr, "In b.", false, decision->childAt(1));
        last = core::addSpokenDialog(tree, nullptr, "After.", true);
        for (int k = 1; k <= 3; ++k)
            tree.addChild(last, grammar::deleteChoiceText(k, 2));
    }
    // Writes the choices in tree order as "node text:choice text", with a "+" when a choice holds
    // more than its text, that is, a dialog placed in it. The fresh decision gives "Choice = 1:a
    // Choice = 2:b+ Choice = 3:c ", trailing blank included.
    std::string choices() const
    {
        std::ostringstream out;
        for (const DialogNode* c = decision->firstChild(); c; c = c->nextSibling())
            out << c->text() << ':' << core::choiceTextOf(c) << (c->childCount() > 1 ? "+" : "") << ' ';
        return out.str();
    }
    // The other children of the spoken dialog are skipped, so only the delete actions are
    // compared, in the order in which they were added.
    std::string deletes() const
    {
        std::ostringstream out;
        for (const DialogNode* c = last->firstChild(); c; c = c->nextSibling())
            if (grammar::startsWith(c->text(), "Delete"))
                out << c->text() << "; ";
        return out.str();
    }
};

// A decision, its choice and a choice's text node all lead to the same decision, while a spoken
// dialog outside it gives nullptr. choiceNodeOf does not climb out of a placed dialog to the
// choice around it.
TEST(ChoiceEditing, FindsTheDecisionAndChoiceOfANode)
{
    Decision d;
    DialogNode* choice = d.decision->childAt(1);
    EXPECT_EQ(core::decisionOf(d.decision), d.decision);
    EXPECT_EQ(core::decisionOf(choice), d.decision);
    EXPECT_EQ(core::decisionOf(choice->firstChild()), d.decision);
    EXPECT_EQ(core::decisionOf(d.last), nullptr);
    EXPECT_EQ(core::choiceNodeOf(choice->firstChild()), choice);
    EXPECT_EQ(core::choiceNodeOf(choice->childAt(1)), nullptr);  // a dialog placed in it
    EXPECT_EQ(core::choiceDeletesOf(d.tree, d.decision).size(), 3u);
}

TEST(ChoiceEditing, AddsAChoiceAtTheEnd)
{
    Decision d;
    EXPECT_NE(core::addChoiceToDecision(d.tree, d.decision, "d"), nullptr);
    EXPECT_EQ(d.choices(), "Choice = 1:a Choice = 2:b+ Choice = 3:c Choice = 4:d ");
    EXPECT_EQ(core::addChoiceToDecision(d.tree, d.last, "x"), nullptr);  // no decision
}

// One row of the table: the change to make to a fresh Decision, and the three texts it must leave
// behind.
struct ChoiceCase {
    const char* name;
    int choice;      // 1-based
    int action;      // 0 remove, 1 up, 2 down
    const char* choices;
    const char* followed;  // the delete actions after followChoices
    const char* dialogAfterDecision;
};

class ChoiceChanges : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceChanges, RenumbersAndFollows)
{
    const ChoiceCase& c = GetParam();
    Decision d;
    DialogNode* choice = d.decision->childAt(c.choice - 1);
    // The actions have to be collected before the change. Afterwards the numbers in their texts
    // may already mean other choices, and "Delete = 2 from 2" could no longer be matched to the
    // choice it was written for.
    const std::vector<core::ChoiceDeleteAction> named = core::choiceDeletesOf(d.tree, d.decision);
    const core::ChoiceRenumbering r = c.action == 0 ? core::removeChoice(d.tree, choice)
                                                    : core::moveChoice(d.tree, choice, c.action == 1);
    EXPECT_EQ(d.choices(), c.choices);
    core::followChoices(d.tree, named, r);
    EXPECT_EQ(d.deletes(), c.followed);
    // The dialog after the decision is renumbered only when a removed choice takes a dialog with
    // it.
    EXPECT_EQ(d.last->text(), c.dialogAfterDecision);
}

// An action naming the removed choice keeps its text, while later ones move down. Removing choice
// 1 of 3 leaves "Delete = 1" as it is, turns 2 into 1 and 3 into 2, so two actions then read
// "Delete = 1 from 2". A move only swaps two numbers, and a move past either end changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceChanges,
    ::testing::Values(
        ChoiceCase{"RemoveFirst", 1, 0, "Choice = 1:b+ Choice = 2:c ",
                   "Delete = 1 from 2; Delete = 1 from 2; Delete = 2 from 2; ", "Dialog4"},
        ChoiceCase{"RemoveWithDialog", 2, 0, "Choice = 1:a Choice = 2:c ",
                   "Delete = 1 from 2; Delete = 2 from 2; Delete = 2 from 2; ", "Dialog3"},
        ChoiceCase{"RemoveLast", 3, 0, "Choice = 1:a Choice = 2:b+ ",
                   "Delete = 1 from 2; Delete = 2 from 2; Delete = 3 from 2; ", "Dialog4"},
        ChoiceCase{"MoveUp", 2, 1, "Choice = 1:b+ Choice = 2:a Choice = 3:c ",
                   "Delete = 2 from 2; Delete = 1 from 2; Delete = 3 from 2; ", "Dialog4"},
        ChoiceCase{"MoveDown", 2, 2, "Choice = 1:a Choice = 2:c Choice = 3:b+ ",
                   "Delete = 1 from 2; Delete = 3 from 2; Delete = 2 from 2; ", "Dialog4"},
        ChoiceCase{"MoveFirstUpDoesNothing", 1, 1, "Choice = 1:a Choice = 2:b+ Choice = 3:c ",
                   "Delete = 1 from 2; Delete = 2 from 2; Delete = 3 from 2; ", "Dialog4"},
        ChoiceCase{"MoveLastDownDoesNothing", 3, 2, "Choice = 1:a Choice = 2:b+ Choice = 3:c ",
                   "Delete = 1 from 2; Delete = 2 from 2; Delete = 3 from 2; ", "Dialog4"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(ChoiceEditing, KeepsTheLastChoice)
{
    DialogTree tree;
    tree.addTopLevel(grammar::rootText());
    core::addSpokenDialog(tree, nullptr, "Hello.", false);
    DialogNode* decision = core::addDecisionDialog(tree, nullptr, {{"1", "only"}});
    // An empty newNumber is how removeChoice reports that it refused: a decision keeps at least
    // one choice.
    EXPECT_TRUE(core::removeChoice(tree, decision->firstChild()).newNumber.empty());
    EXPECT_EQ(decision->childCount(), 1);
}

TEST(ChoiceEditing, SetsAChoiceText)
{
    Decision d;
    DialogNode* choice = d.decision->childAt(0);
    core::setChoiceText(d.tree, choice, "changed");
    EXPECT_EQ(core::choiceTextOf(choice), "changed");
    // Still one child: the text was replaced in place, not added as a second text node.
    EXPECT_EQ(choice->childCount(), 1);
}

} // namespace
