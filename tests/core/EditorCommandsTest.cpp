// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"
#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace core;

namespace {

// The tree as "text" lines indented by two blanks per level.
std::string dump(const DialogTree& tree)
{
    std::ostringstream out;
    // Visits parents before their children, so the line number in the dump equals the tree index,
    // counted from 0, as long as no text holds a line break.
    tree.forEach([&](const DialogNode* n) {
        out << std::string(2 * DialogTree::levelOf(n), ' ') << n->text() << (n->bold() ? " *" : "") << '\n';
    });
    return out.str();
}

struct TreeFixture : ::testing::Test {
    DialogTree tree;
    // Owned by the tree and only kept here for convenience. Deleting it through the tree would
    // leave this pointer dangling.
    DialogNode* root = nullptr;

    void SetUp() override
    {
        // Not bold yet at this point: the root is first seen by the renumbering that runs before
        // the next node is created.
        root = tree.addTopLevel("Root");
        tree.setImageIndex(root, grammar::kRootImage);
    }
    // Without a sibling the dialog is appended at top level; with one it goes under that sibling's
    // parent, which is how tests put a dialog into a choice.
    DialogNode* spoken(const std::string& text, DialogNode* sibling = nullptr, bool player = true)
    {
        return addSpokenDialog(tree, sibling, text, player);
    }
    DialogNode* decision(std::vector<ChoiceRow> rows, DialogNode* sibling = nullptr)
    {
        return addDecisionDialog(tree, sibling, rows);
    }
    DialogNode* find(const std::string& text) { return fixtures::find(tree, text); }
};

// ------------------------------------------------------------------ adding

TEST_F(TreeFixture, SpokenDialogGetsItsChildrenAndTheNextNumber)
{
    spoken("a");
    spoken("b");
    spoken("c");
    // The text holds a backslash and an n as two characters, not a line break, and must come
    // through unchanged.
    DialogNode* d4 = spoken("Hello\\nWorld", nullptr, false);
    EXPECT_EQ(d4->text(), "Dialog4");
    EXPECT_EQ(d4->imageIndex(), 1);
    EXPECT_TRUE(d4->bold());
    EXPECT_EQ(tree.dialogCounter(), 4);
    // An assertion that stops the test, because the lines below use the children without checking
    // them for null.
    ASSERT_EQ(d4->childCount(), 3);
    EXPECT_EQ(d4->childAt(0)->text(), "Type = Text");
    EXPECT_EQ(d4->childAt(1)->text(), "Speaker = Entity");
    EXPECT_EQ(d4->childAt(2)->text(), "Text = Hello\\nWorld");
    // An empty text still creates its node, holding the bare prefix, so a spoken dialog has three
    // children in any case.
    EXPECT_EQ(spoken("")->childAt(2)->text(), "Text = ");
}

TEST_F(TreeFixture, DecisionCopiesTheChoiceTableEveryTime)
{
    spoken("x");
    // Two rows share the number 3 and one has no text. Neither is merged nor left out; each row
    // gives a choice node with a text node below it.
    const std::vector<ChoiceRow> rows{{"1", "Yes"}, {"3", "No"}, {"3", ""}};
    DialogNode* d2 = decision(rows);
    DialogNode* d3 = decision(rows);
    EXPECT_EQ(d2->imageIndex(), 2);
    EXPECT_EQ(dump(tree),
              "Root *\n"
              "Dialog1 *\n  Type = Text\n  Speaker = Player\n  Text = x\n"
              "Dialog2 *\n  Choice = 1\n    Text = Yes\n  Choice = 3\n    Text = No\n  Choice = 3\n    Text = \n"
              "Dialog3 *\n  Choice = 1\n    Text = Yes\n  Choice = 3\n    Text = No\n  Choice = 3\n    Text = \n");
    // Both decisions come from the same rows but must own separate nodes, so that editing or
    // deleting one leaves the other alone.
    EXPECT_NE(d2->firstChild(), d3->firstChild());
}

TEST_F(TreeFixture, DecisionWithoutChoicesAddsNothing)
{
    spoken("x");
    const std::string before = dump(tree);
    // The refusal has to come before the dialog node is created. Otherwise an empty dialog would
    // stay in the tree and raise the counter.
    EXPECT_EQ(decision({}), nullptr);
    EXPECT_EQ(dump(tree), before);
    EXPECT_EQ(tree.dialogCounter(), 1);
}

TEST_F(TreeFixture, DialogAddedIntoAChoiceTakesTheNumberOfItsPlace)
{
    decision({{"1", "a"}, {"2", "b"}});
    spoken("two");
    spoken("three");
    // Choice 2 of Dialog1 is at tree index 4; its text node at 5.
    PlacementTarget target = placementTarget(tree, 4);
    ASSERT_NE(target.sibling, nullptr);
    DialogNode* placed = spoken("placed", target.sibling);
    // Adding a node renumbers before its creation, and this call brings all numbers up to date
    // whatever was created last. The dialogs behind the placed one move from 2 and 3 to 3 and 4.
    tree.refreshlist();
    EXPECT_EQ(placed->text(), "Dialog2");
    EXPECT_EQ(placed->parent()->text(), "Choice = 2");
    EXPECT_EQ(placed->parent()->lastChild(), placed);
    EXPECT_EQ(tree.dialogCounter(), 4);
    EXPECT_EQ(find("Text = two")->parent()->text(), "Dialog3");
    EXPECT_EQ(find("Text = three")->parent()->text(), "Dialog4");
}

// ------------------------------------------------------------------ placement

TEST_F(TreeFixture, PlacementRowsListEveryChoiceWithItsTreeIndex)
{
    EXPECT_TRUE(placementRows(tree).empty());
    spoken("x");
    decision({{"1", "first"}, {"2", "second"}, {"3", ""}});
    const auto rows = placementRows(tree);
    ASSERT_EQ(rows.size(), 3u);
    // The row keeps what follows the equals sign, including the blank, so "Choice = 1" yields " 1"
    // and an empty text yields a single blank.
    EXPECT_EQ(rows[0].choice, " 1");
    // Root is 0, the spoken dialog 1 to 4 and the decision 5, so its first choice is at 6. Each
    // choice is followed by its text node, which puts the next one at 8.
    EXPECT_EQ(rows[0].item, 6);
    EXPECT_EQ(rows[0].text, " first");
    EXPECT_EQ(rows[1].choice, " 2");
    EXPECT_EQ(rows[1].item, 8);
    EXPECT_EQ(rows[1].text, " second");
    EXPECT_EQ(rows[2].choice, " 3");
    EXPECT_EQ(rows[2].text, " ");
    // "Choice" without " = " is no placement row.
    tree.setText(find("Choice = 2"), "Choice 2");
    EXPECT_EQ(placementRows(tree).size(), 2u);
}

TEST_F(TreeFixture, PlacementIntoAChoiceWithoutChildrenAddsAsItsChild)
{
    DialogNode* d = decision({{"1", "a"}});
    tree.remove(d->firstChild()->firstChild());
    const PlacementTarget target = placementTarget(tree, 2);
    // With the text node removed there is no child to use as sibling. The target then names the
    // choice itself as parent; a caller has to pass both fields on, as done below.
    EXPECT_EQ(target.sibling, nullptr);
    EXPECT_EQ(target.intoParent, d->firstChild());
    DialogNode* placed = addSpokenDialog(tree, target.sibling, "in", true, target.intoParent);
    EXPECT_EQ(placed->parent(), d->firstChild());
    EXPECT_EQ(placed->text(), "Dialog2");
}

TEST_F(TreeFixture, AddBeforeDialogNumberMovesTheNewDialog)
{
    spoken("one");
    spoken("two");
    spoken("three");
    spoken("new");
    // Takes the dialog added last, here "new" as Dialog4, and puts it before the one with the
    // given number. The others shift back by one, so "three" ends as Dialog4.
    ASSERT_TRUE(moveLastBeforeDialog(tree, 1));
    tree.refreshlist();
    EXPECT_EQ(find("Text = new")->parent()->text(), "Dialog1");
    EXPECT_EQ(tree.nodeAt(1)->text(), "Dialog1");
    EXPECT_EQ(find("Text = three")->parent()->text(), "Dialog4");
    // A number that no dialog carries, and likewise 0, is answered with false.
    EXPECT_FALSE(moveLastBeforeDialog(tree, 9));
    EXPECT_FALSE(moveLastBeforeDialog(tree, 0));
}

TEST_F(TreeFixture, AddBeforeADialogInsideAChoicePutsItIntoThatChoice)
{
    DialogNode* dec = decision({{"1", "a"}, {"2", "b"}});
    spoken("inside", dec->childAt(1)->firstChild());
    // Gives the dialog inside the choice its number by place. It has to be Dialog2 before the next
    // steps, because the move looks its target up by number.
    tree.refreshlist();
    ASSERT_EQ(find("Text = inside")->parent()->text(), "Dialog2");
    spoken("new");
    ASSERT_TRUE(moveLastBeforeDialog(tree, 2));
    tree.refreshlist();
    DialogNode* added = find("Text = new")->parent();
    EXPECT_EQ(added->text(), "Dialog2");
    // The moved dialog takes the parent of its target, so it leaves the top level and joins the
    // second choice, in front of "inside".
    EXPECT_EQ(added->parent(), dec->childAt(1));
    EXPECT_EQ(find("Text = inside")->parent()->text(), "Dialog3");
}

// ------------------------------------------------------------------ actions

TEST_F(TreeFixture, ActionTargets)
{
    DialogNode* d1 = spoken("x");
    DialogNode* d2 = decision({{"1", "a"}});
    EXPECT_EQ(checkActionTarget(nullptr), ActionTarget::NoDialog);
    EXPECT_EQ(checkActionTarget(root), ActionTarget::NoDialog);
    // A child of a dialog is no valid target: the check looks at the node itself and does not
    // climb to the dialog around it.
    EXPECT_EQ(checkActionTarget(d1->firstChild()), ActionTarget::NoDialog);
    EXPECT_EQ(checkActionTarget(d1), ActionTarget::Dialog);
    EXPECT_EQ(checkActionTarget(d2), ActionTarget::Decision);
}

TEST_F(TreeFixture, GotoIsFoundAmongTheDirectChildrenOnly)
{
    DialogNode* d1 = spoken("x");
    DialogNode* d2 = spoken("y");
    EXPECT_FALSE(gotoAlreadyPresent(d1));
    tree.addChild(d1, grammar::gotoText(3));
    EXPECT_TRUE(gotoAlreadyPresent(d1));
    EXPECT_FALSE(gotoAlreadyPresent(d2));
    // A "Goto" in a dialog placed inside a choice is not its decision's.
    DialogNode* dec = decision({{"1", "a"}});
    // The sibling is the text node of the choice, so this dialog lies two levels below the
    // decision and its own children are not direct children of the decision.
    DialogNode* inner = spoken("in", dec->firstChild()->firstChild());
    tree.addChild(inner, grammar::gotoText(1));
    EXPECT_FALSE(gotoAlreadyPresent(dec));
    EXPECT_TRUE(gotoAlreadyPresent(inner));
}

TEST_F(TreeFixture, DeleteActionTargetsAndTexts)
{
    spoken("x");
    decision({{"1", "a"}});
    EXPECT_EQ(deleteActionTarget(tree, 3), nullptr);
    DialogNode* t1 = deleteActionTarget(tree, 1);
    DialogNode* t2 = deleteActionTarget(tree, 2);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    // For a spoken dialog the choice number 4 is ignored and only the dialog number is written.
    // For a decision both appear, choice first: "Delete = 4 from 2".
    EXPECT_EQ(deleteActionText(t1, 4, 1), "Delete = 1");
    EXPECT_EQ(deleteActionText(t2, 4, 2), "Delete = 4 from 2");
    // A childless node with the name is passed over.
    tree.setText(tree.nodeAt(2), "Dialog1");
    // The type node at index 2 now reads Dialog1 as well and comes later in tree order, but it has
    // no children and so does not displace the real dialog.
    EXPECT_EQ(deleteActionTarget(tree, 1), t1);
}

TEST_F(TreeFixture, ChoiceFieldFollowsTheLastDialogWithTheNumber)
{
    spoken("x");
    decision({{"1", "a"}});
    // Three outcomes: no value when the number does not exist, false for a spoken dialog and true
    // for a decision, where a choice number makes sense.
    EXPECT_FALSE(choiceFieldEnabled(tree, 7).has_value());
    EXPECT_EQ(choiceFieldEnabled(tree, 1), std::optional<bool>(false));
    EXPECT_EQ(choiceFieldEnabled(tree, 2), std::optional<bool>(true));
}

// ------------------------------------------------------------------ update

TEST_F(TreeFixture, UpdateRules)
{
    tree.addChild(root, grammar::configText("/c.ini"));
    DialogNode* d1 = spoken("x");
    DialogNode* dec = decision({{"1", "a"}, {"2", "b"}});
    DialogNode* speaker = d1->childAt(1);
    // Protection depends on place and kind: root, configuration, dialog, type node, first choice
    // and the text of a choice are all refused. The last case really changes the speaker node, so
    // the order of the cases matters to the checks after the loop.
    struct Case {
        DialogNode* node;
        std::string text;
        UpdateResult result;
    } cases[] = {
        {nullptr, "x", UpdateResult::NothingSelected},
        {root, "x", UpdateResult::Protected},
        {root->firstChild(), "x", UpdateResult::Protected},       // configuration node
        {d1, "x", UpdateResult::Protected},                       // dialog
        {d1->firstChild(), "x", UpdateResult::Protected},         // type node
        {dec->firstChild(), "x", UpdateResult::Protected},        // first choice
        {dec->childAt(1)->firstChild(), "x", UpdateResult::Protected},  // text of a choice
        {speaker, "", UpdateResult::EmptyField},
        {speaker, "Speaker = Entity", UpdateResult::Updated},
    };
    for (const Case& c : cases)
        EXPECT_EQ(updateNode(tree, c.node, c.text), c.result) << (c.node ? c.node->text() : "null");
    EXPECT_EQ(speaker->text(), "Speaker = Entity");
    // A node reading "Root" that is not a first sibling.
    tree.setText(speaker, "Root");
    // The speaker node is a second child and was updatable a moment ago, so here it is the text
    // "Root" alone that blocks the update, with a result of its own.
    EXPECT_EQ(updateNode(tree, speaker, "x"), UpdateResult::RootText);
    // Further choice nodes can be updated, and nothing is renumbered.
    EXPECT_EQ(updateNode(tree, dec->childAt(1), "Choice = 9"), UpdateResult::Updated);
    EXPECT_EQ(dec->childAt(1)->text(), "Choice = 9");
}

// ------------------------------------------------------------------ delete

TEST_F(TreeFixture, DeletePlans)
{
    DialogNode* config = tree.addChild(root, grammar::configText("/c.ini"));
    DialogNode* d1 = spoken("x");
    DialogNode* dec = decision({{"1", "a"}, {"2", "b"}});
    DialogNode* act = tree.addChild(d1, grammar::callText("f"));
    // The target is the node that would go, which often differs from the selected one. Selecting a
    // choice names its whole decision, and a type node or a choice's text names the dialog around
    // it; only an action such as "Call" is its own target and needs no question.
    struct Case {
        DialogNode* node;
        DeleteStep step;
        DialogNode* target;
    } cases[] = {
        {nullptr, DeleteStep::Nothing, nullptr},
        {root, DeleteStep::RootRefused, nullptr},
        {d1, DeleteStep::AskDialog, d1},
        {act, DeleteStep::AtOnce, act},
        {d1->firstChild(), DeleteStep::AskEnclosing, d1},
        {dec->childAt(1), DeleteStep::AskChoice, dec},
        {dec->childAt(1)->firstChild(), DeleteStep::AskEnclosing, dec},
        {config, DeleteStep::AskEnclosing, root},
    };
    for (const Case& c : cases) {
        // Planning only decides and leaves the tree alone, so all cases can share one tree and
        // keep their node pointers.
        const DeletePlan plan = planDelete(tree, c.node);
        EXPECT_EQ(plan.step, c.step) << (c.node ? c.node->text() : "null");
        EXPECT_EQ(plan.target, c.target) << (c.node ? c.node->text() : "null");
    }
}

TEST_F(TreeFixture, DeletingTheEnclosingRootIsRefused)
{
    DialogNode* config = tree.addChild(root, grammar::configText("/c.ini"));
    const std::string before = dump(tree);
    // The plan for the configuration node points at the root around it. The refusal comes when the
    // plan is carried out, and it must leave the tree untouched.
    EXPECT_FALSE(carryOutDelete(tree, planDelete(tree, config)));
    EXPECT_EQ(dump(tree), before);
    // A choice-like text under the root is refused as well.
    tree.setText(config, "Choice = 1");
    EXPECT_FALSE(carryOutDelete(tree, planDelete(tree, config)));
    EXPECT_EQ(tree.count(), 2);
    // The root renamed in place stays.
    tree.setText(root, "Start");
    // The root is recognised by its position, so changing its text does not make it deletable.
    EXPECT_EQ(planDelete(tree, root).step, DeleteStep::RootRefused);
}

// Any top-level node after the root goes as a whole dialog, whatever its text says; only the
// node at tree index 0 is protected.
TEST(DeleteTopLevel, EveryTopLevelNodeButTheFirstIsAWholeDialog)
{
    struct Case {
        const char* name;
        std::vector<std::string> topLevel;  // texts of the top-level nodes, in order
        int selected;                       // the top-level node to delete
        DeleteStep step;
        std::vector<std::string> after;     // top-level texts after the deletion
    } cases[] = {
        {"dialog renamed in place", {"Root", "Dialog1", "Greeting", "Dialog3"}, 2, DeleteStep::AskDialog,
         {"Root", "Dialog1", "Dialog2"}},
        {"configuration node of a tree without a root", {"Dialog1", "Config = /c.ini", "Dialog2"}, 1,
         DeleteStep::AskDialog, {"Dialog1", "Dialog2"}},
        {"a second node reading Root", {"Root", "Dialog1", "Root"}, 2, DeleteStep::AskDialog, {"Root", "Dialog1"}},
        {"an action at top level", {"Root", "Goto = 1", "Dialog1"}, 1, DeleteStep::AskDialog, {"Root", "Dialog1"}},
        {"the root renamed in place", {"Start", "Dialog1"}, 0, DeleteStep::RootRefused, {"Start", "Dialog1"}},
        {"a first node that is a dialog", {"Dialog1", "Dialog2"}, 0, DeleteStep::RootRefused, {"Dialog1", "Dialog2"}},
    };
    for (const Case& c : cases) {
        // Adds the case name to each failure message below, since the cases share the same lines.
        SCOPED_TRACE(c.name);
        DialogTree tree;
        std::vector<DialogNode*> nodes;
        for (const std::string& text : c.topLevel) {
            DialogNode* n = tree.addTopLevel(text);
            // Each top-level node gets two children, so the node count at the end shows whether a
            // deleted node took its subtree along.
            tree.addChild(n, grammar::typeText());
            tree.addChild(n, grammar::speakerText(true));
            nodes.push_back(n);
        }
        // Brings the numbers in line with the places before the deletion. In the first case
        // "Greeting" is no dialog, so the Dialog3 behind it already becomes Dialog2 here.
        tree.refreshlist();
        DialogNode* selected = nodes[static_cast<std::size_t>(c.selected)];
        const DeletePlan plan = planDelete(tree, selected);
        EXPECT_EQ(plan.step, c.step);
        EXPECT_EQ(carryOutDelete(tree, plan), c.step != DeleteStep::RootRefused);
        std::vector<std::string> after;
        for (DialogNode* n = tree.firstTopLevel(); n; n = n->nextSibling())
            after.emplace_back(n->text());
        EXPECT_EQ(after, c.after);
        // Three nodes per remaining top-level node. The first case starts with 12 and must end
        // with 9.
        EXPECT_EQ(tree.count(), static_cast<int>(3 * c.after.size()));  // each went with its children
    }
}

TEST_F(TreeFixture, TheRootRenamedInPlaceIsNotDeletedThroughItsChildren)
{
    DialogNode* config = tree.addChild(root, grammar::configText("/c.ini"));
    tree.setText(root, "Start");
    const DeletePlan plan = planDelete(tree, config);
    ASSERT_EQ(plan.step, DeleteStep::AskEnclosing);
    // The plan still names the renamed root as its target, so carrying it out has to check the
    // position again and not rely on the text.
    EXPECT_EQ(plan.target, root);
    EXPECT_FALSE(carryOutDelete(tree, plan));
    EXPECT_EQ(dump(tree), "Start *\n  Config = /c.ini\n");
}

TEST_F(TreeFixture, DeletingADialogRenumbersButKeepsActionNumbers)
{
    DialogNode* d1 = spoken("one");
    spoken("two");
    spoken("three");
    DialogNode* go = tree.addChild(d1, grammar::gotoText(3));
    // The selected node is the text line, and the plan resolves it to the dialog around it.
    // Carrying it out also renumbers, so the next check needs no refreshlist().
    ASSERT_TRUE(carryOutDelete(tree, planDelete(tree, find("Text = two"))));
    EXPECT_EQ(find("Text = three")->parent()->text(), "Dialog2");
    EXPECT_EQ(tree.dialogCounter(), 2);
    EXPECT_EQ(go->text(), "Goto = 3");
    // An action goes at once, without renumbering.
    ASSERT_TRUE(carryOutDelete(tree, planDelete(tree, go)));
    // Type, speaker and text are left; only the action was removed.
    EXPECT_EQ(d1->childCount(), 3);
}

TEST_F(TreeFixture, DeletingAChoiceRemovesTheWholeDecision)
{
    spoken("one");
    DialogNode* dec = decision({{"1", "a"}, {"2", "b"}});
    spoken("inside", dec->childAt(1)->firstChild());
    spoken("after");
    tree.refreshlist();
    // The text of a choice leads past the choice to the decision, so the whole decision goes,
    // including the dialog "inside" that was placed in its other choice.
    ASSERT_TRUE(carryOutDelete(tree, planDelete(tree, find("Text = b"))));
    EXPECT_EQ(dump(tree),
              "Root *\n"
              "Dialog1 *\n  Type = Text\n  Speaker = Player\n  Text = one\n"
              "Dialog2 *\n  Type = Text\n  Speaker = Player\n  Text = after\n");
    // The decision and the dialog inside it are both gone, so the count falls from 4 to 2 and
    // "after" becomes Dialog2.
    EXPECT_EQ(tree.dialogCounter(), 2);
}

TEST_F(TreeFixture, DeletingADialogInsideAChoiceKeepsTheChoice)
{
    DialogNode* dec = decision({{"1", "a"}});
    DialogNode* inner = spoken("inside", dec->firstChild()->firstChild());
    tree.refreshlist();
    // The nearest dialog around the speaker node is the inner one, so the search upwards must stop
    // there and not go on to the decision that holds it.
    ASSERT_TRUE(carryOutDelete(tree, planDelete(tree, inner->childAt(1))));
    EXPECT_EQ(dump(tree), "Root *\nDialog1 *\n  Choice = 1\n    Text = a\n");
}

// ------------------------------------------------------------------ drag and drop

TEST_F(TreeFixture, DroppingADialogMovesItBeforeTheTarget)
{
    DialogNode* d1 = spoken("one");
    spoken("two");
    DialogNode* d3 = spoken("three");
    // Unlike moveBefore on the tree, this renumbers by itself, so the new numbers can be checked
    // at once.
    ASSERT_TRUE(dropDialog(tree, d3, d1));
    EXPECT_EQ(d3->text(), "Dialog1");
    EXPECT_EQ(d1->text(), "Dialog2");
    EXPECT_EQ(find("Text = two")->parent()->text(), "Dialog3");
}

TEST_F(TreeFixture, DropsThatChangeNothing)
{
    DialogNode* dec = decision({{"1", "a"}});
    DialogNode* inner = spoken("inside", dec->firstChild()->firstChild());
    DialogNode* last = spoken("last");
    tree.refreshlist();
    const std::string before = dump(tree);
    // The result tells whether both nodes are dialogs, not whether anything moved. A drop onto
    // itself or into its own subtree is accepted and changes nothing, while a drop with a
    // non-dialog or null at either end gives false.
    EXPECT_TRUE(dropDialog(tree, dec, inner));          // into its own subtree
    EXPECT_TRUE(dropDialog(tree, dec, dec));            // onto itself
    EXPECT_FALSE(dropDialog(tree, last->firstChild(), dec));  // a text node
    EXPECT_FALSE(dropDialog(tree, last, dec->firstChild()));  // onto a choice
    EXPECT_FALSE(dropDialog(tree, last, nullptr));            // onto nothing
    EXPECT_EQ(dump(tree), before);
    // A dialog dropped into a choice joins it, before the target.
    EXPECT_TRUE(dropDialog(tree, last, inner));
    // The dropped dialog takes the parent of the target. By place it now stands between the
    // decision and "inside", hence the numbers 2 and 3.
    EXPECT_EQ(last->parent(), dec->firstChild());
    EXPECT_EQ(last->text(), "Dialog2");
    EXPECT_EQ(inner->text(), "Dialog3");
}

// ------------------------------------------------------------------ search

TEST_F(TreeFixture, SearchVisitsAllMatchesThenReportsTheEnd)
{
    spoken("a");
    spoken("b", nullptr, false);
    spoken("c");
    // Only "Speaker = Player" of Dialog1 (index 3) and Dialog3 (index 11) contain "player".
    SearchOutcome s = searchStep(tree, "player", -1);
    EXPECT_EQ(s.found, 3);
    // One past the match, so the next step does not find the same node again.
    EXPECT_EQ(s.position, 4);
    s = searchStep(tree, "player", s.position);
    EXPECT_EQ(s.found, 11);
    s = searchStep(tree, "player", s.position);
    EXPECT_EQ(s.found, -1);
    EXPECT_TRUE(s.reachedEnd);
    // At the end the position goes back to -1 and this step finds nothing. Only the following call
    // starts over at the top, which lets the user be told about the end first.
    EXPECT_EQ(s.position, -1);
    s = searchStep(tree, "player", s.position);
    EXPECT_EQ(s.found, 3);
}

TEST_F(TreeFixture, SearchCaseRulesAndEmptyText)
{
    spoken("Caf\xC3\xA9 [x]");
    EXPECT_EQ(searchStep(tree, "cAF", -1).found, 4);
    // Brackets are matched as plain characters and not as a pattern; only the letter case is
    // ignored.
    EXPECT_EQ(searchStep(tree, "[X]", -1).found, 4);
    EXPECT_EQ(searchStep(tree, "\xC3\xA9", -1).found, 4);
    EXPECT_TRUE(searchStep(tree, "\xC3\x89", -1).reachedEnd);  // E acute upper case is no a-z letter
    const SearchOutcome empty = searchStep(tree, "", -1);
    EXPECT_TRUE(empty.reachedEnd);
    // An empty search text would be contained in every node. It is treated as having no match, so
    // stepping does not stop at each node in turn.
    EXPECT_EQ(empty.found, -1);
    // The whole text counts, prefixes included: "dialog" finds the dialog node first.
    EXPECT_EQ(searchStep(tree, "dialog", -1).found, 1);
    // "Type = Text" at index 2 comes before the text node at 4, because the search also looks at
    // the words the editor itself puts into a node.
    EXPECT_EQ(searchStep(tree, "text", -1).found, 2);
}

TEST_F(TreeFixture, SearchStartsAtThePositionAndSurvivesAShrunkTree)
{
    spoken("a");
    // A match at the position itself counts.
    EXPECT_EQ(searchStep(tree, "dialog1", 1).found, 1);
    // A position past the end reports the end instead of sticking there.
    const SearchOutcome s = searchStep(tree, "dialog", 40);
    // The tree has five nodes, so 40 lies far beyond it, as happens when nodes are deleted between
    // two searches. Going back to -1 lets the next search begin at the top.
    EXPECT_TRUE(s.reachedEnd);
    EXPECT_EQ(s.position, -1);
}

} // namespace
