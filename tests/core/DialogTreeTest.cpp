// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReferenceTree.h"
#include "TreeFixtures.h"

#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace core;
using fixtures::addDecision;
using fixtures::addRoot;
using fixtures::addSpoken;
using fixtures::dialogTexts;
using fixtures::outline;
using Lines = std::vector<std::string>;

TEST(DialogTree, RootAloneLeavesCounterZeroAndIsBold)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    // Needed for the bold check: renumbering runs before a node is created, so the newest node has
    // not been seen by it until the next creation or an explicit call.
    t.refreshlist();
    EXPECT_EQ(t.dialogCounter(), 0);
    EXPECT_TRUE(root->bold());
    EXPECT_EQ(root->imageIndex(), 3);
    EXPECT_EQ(t.count(), 1);
}

TEST(DialogTree, SpokenDialogHasTypeSpeakerTextInOrder)
{
    DialogTree t;
    addRoot(t);
    for (int i = 0; i < 3; ++i)
        addSpoken(t, "x");
    addSpoken(t, "Hello\r\nWorld", nullptr, false);
    // No explicit renumbering is needed here. Creating the children of the fourth dialog already
    // renumbered the tree with that dialog in it.
    EXPECT_EQ(t.dialogCounter(), 4);
    const Lines lines = outline(t);
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"Dialog4", "  Type = Text", "  Speaker = Entity", "  Text = Hello\\nWorld"}));
}

TEST(DialogTree, DeletingMiddleDialogRenumbersButNotGotoNumbers)
{
    DialogTree t;
    addRoot(t);
    DialogNode* d1 = addSpoken(t, "a");
    DialogNode* d2 = addSpoken(t, "b");
    addSpoken(t, "c");
    // The number is plain text in a child node. Renumbering rewrites dialog nodes only, so after
    // the removal this still says 3 although the dialog it meant is now Dialog2.
    t.addChild(d1, grammar::gotoText(3));
    t.remove(d2);
    t.refreshlist();
    EXPECT_EQ(dialogTexts(t), (Lines{"Dialog1", "Dialog2"}));
    EXPECT_EQ(t.dialogCounter(), 2);
    EXPECT_EQ(d1->lastChild()->text(), "Goto = 3");
}

TEST(DialogTree, HandEditedDiTextBecomesDialogAtNextCreation)
{
    DialogTree t;
    addRoot(t);
    DialogNode* d1 = addSpoken(t, "a");
    addSpoken(t, "b");
    DialogNode* text = d1->lastChild();
    // The text starts with "Di", which is enough for renumbering to take the node for a dialog,
    // even three levels of meaning away from a real one. The edit itself does not trigger that.
    t.setText(text, "Disco");
    // No renumbering after an edit.
    EXPECT_EQ(text->text(), "Disco");
    EXPECT_FALSE(text->bold());
    t.addChild(d1, "Call = f");  // the creation renumbers first
    EXPECT_EQ(text->text(), "Dialog2");
    EXPECT_TRUE(text->bold());
    // Numbers follow tree order at any depth. The edited node lies below Dialog1 and so comes
    // before the dialog "b", which moves from 2 to 3.
    EXPECT_EQ(dialogTexts(t), (Lines{"Dialog1", "Dialog2", "Dialog3"}));
    EXPECT_EQ(t.dialogCounter(), 3);
}

TEST(DialogTree, PlacementIntoChoiceTakesPositionNumber)
{
    DialogTree t;
    addRoot(t);
    DialogNode* decision = addDecision(t, {"first", "second"});
    addSpoken(t, "b");
    addSpoken(t, "c");
    DialogNode* choice2 = decision->lastChild();
    // Passing the text node of the second choice as sibling puts the dialog into that choice. In
    // tree order it follows the decision and precedes "b" and "c", hence number 2.
    DialogNode* placed = addSpoken(t, "placed", choice2->firstChild());
    t.refreshlist();
    EXPECT_EQ(placed->parent(), choice2);
    EXPECT_EQ(placed->text(), "Dialog2");
    EXPECT_EQ(dialogTexts(t), (Lines{"Dialog1", "Dialog2", "Dialog3", "Dialog4"}));
    EXPECT_EQ(t.dialogCounter(), 4);
}

TEST(DialogTree, MoveBeforeAndItsNoOps)
{
    DialogTree t;
    addRoot(t);
    DialogNode* d1 = addSpoken(t, "a");
    DialogNode* d2 = addSpoken(t, "b");
    DialogNode* d3 = addSpoken(t, "c");
    const Lines before = outline(t);
    t.moveBefore(d1, d2);  // already stands there
    t.moveBefore(d2, d2);  // itself
    t.moveBefore(d1, d1->firstChild());  // inside its own subtree
    t.refreshlist();
    EXPECT_EQ(outline(t), before);

    t.moveBefore(d3, d1);
    // moveBefore changes only the position; the texts keep their old numbers until this call.
    t.refreshlist();
    EXPECT_EQ(d3->text(), "Dialog1");
    EXPECT_EQ(d1->text(), "Dialog2");
    EXPECT_EQ(d2->text(), "Dialog3");
    EXPECT_EQ(t.indexAmongSiblings(d3), 1);
    EXPECT_EQ(t.treeIndexOf(d3), 1);
    // Root is 0, the moved dialog 1 and its three children 2 to 4, so the former first dialog now
    // starts at 5.
    EXPECT_EQ(t.nodeAt(5), d1);
}

TEST(DialogTree, MoveIntoChoice)
{
    DialogTree t;
    addRoot(t);
    DialogNode* decision = addDecision(t, {"x"});
    DialogNode* inChoice = addSpoken(t, "in", decision->firstChild()->firstChild());
    DialogNode* last = addSpoken(t, "last");
    t.moveBefore(last, inChoice);
    t.refreshlist();
    EXPECT_EQ(last->parent(), decision->firstChild());
    EXPECT_EQ(last->text(), "Dialog2");
    EXPECT_EQ(inChoice->text(), "Dialog3");
    // Root and the decision remain; the moved dialog left the top level when it joined the choice.
    EXPECT_EQ(t.topLevelCount(), 2);
}

TEST(DialogTree, GetParentNode)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    DialogNode* config = t.addChild(root, grammar::configText("/x.ini"));
    DialogNode* decision = addDecision(t, {"a", "b"});
    DialogNode* spoken = addSpoken(t, "s");
    EXPECT_EQ(getparentnode(config), root);
    EXPECT_EQ(getparentnode(spoken->firstChild()), spoken);
    EXPECT_EQ(getparentnode(decision->firstChild()->firstChild()), decision);  // passes over the choice
    EXPECT_EQ(getparentnode(decision->firstChild()), decision);
}

TEST(DialogTree, DlgnumberAndLastLevel0)
{
    DialogTree t;
    EXPECT_EQ(lastlvl0node(t), nullptr);
    addRoot(t);
    EXPECT_EQ(dlgnumber(t, 1), -1);
    DialogNode* d1 = addSpoken(t, "a");
    DialogNode* d2 = addSpoken(t, "b");
    t.refreshlist();
    EXPECT_EQ(dlgnumber(t, 1), 1);
    // Returns a tree index and not a count of dialogs: Root is 0, the first dialog with its
    // children takes 1 to 4, the second starts at 5. A number without a dialog gives -1.
    EXPECT_EQ(dlgnumber(t, 2), 5);
    EXPECT_EQ(dlgnumber(t, 0), -1);
    EXPECT_EQ(lastlvl0node(t), d2);
    // The last node of that text wins.
    t.setText(d1->lastChild(), "Dialog2");
    EXPECT_EQ(dlgnumber(t, 2), 5);
    t.setText(d2->lastChild(), "Dialog2");
    // The texts are compared as they stand, without renumbering first. The edited child at index 8
    // comes after the real Dialog2 at 5 and wins, whereas the one edited before, at index 4, did
    // not.
    EXPECT_EQ(dlgnumber(t, 2), 8);
}

TEST(DialogTree, EmptyTextIsNoDialog)
{
    DialogTree t;
    addRoot(t);
    DialogNode* d = addSpoken(t, "a");
    t.setText(d->firstChild(), "");
    t.refreshlist();
    EXPECT_EQ(t.dialogCounter(), 1);
    // One character is shorter than the "Di" prefix, so the test for a dialog must cope with it
    // just as with the empty text.
    t.setText(d->firstChild(), "D");
    t.refreshlist();
    EXPECT_EQ(t.dialogCounter(), 1);
}

TEST(DialogTree, LevelsIndexesAndRemoveChildren)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    t.addChild(root, "Config = a");
    DialogNode* decision = addDecision(t, {"a", "b", "c"});
    EXPECT_EQ(DialogTree::levelOf(decision->lastChild()->firstChild()), 2);
    EXPECT_EQ(t.indexAmongSiblings(decision->lastChild()), 2);
    // Root and its configuration node, the decision, and three choices with one text node each.
    // Removing one choice takes its text along, hence 7 afterwards.
    EXPECT_EQ(t.count(), 2 + 1 + 6);
    t.remove(decision->firstChild());
    EXPECT_EQ(t.indexAmongSiblings(decision->lastChild()), 1);
    EXPECT_EQ(t.count(), 7);
    t.removeChildren(root);
    EXPECT_FALSE(root->hasChildren());
    EXPECT_EQ(t.count(), 6);
    EXPECT_EQ(t.nodeAt(1), decision);
    // Six nodes are left at indexes 0 to 5; an index past the end gives null.
    EXPECT_EQ(t.nodeAt(6), nullptr);
}

// ---------------------------------------------------------------------------------------
// The incremental renumbering must match a walk over the whole tree before every creation.
// A plain reference tree does exactly that, and random edits compare the two.

using reference::expectSame;
using reference::RefNode;
using reference::RefTree;

namespace {

// The same node in both trees. The pointers own nothing, so a pair has to leave the list before
// its nodes are removed.
struct Pair {
    DialogNode* real;
    RefNode* ref;
};

} // namespace

class RenumberingMatchesWholeWalk : public ::testing::TestWithParam<unsigned> {};

TEST_P(RenumberingMatchesWholeWalk, UnderRandomEdits)
{
    // The engine yields the same sequence for a seed on every platform, and pick() uses a plain
    // remainder instead of a library distribution, so a failing seed can be repeated anywhere.
    std::mt19937 rng(GetParam());
    DialogTree t;
    RefTree r;
    std::vector<Pair> nodes;
    // Texts around the "Di" prefix: longer ones, the bare prefix, a single "D", lower case and
    // empty, mixed with node texts that have nothing to do with it.
    const std::vector<std::string> texts = {"Dialog", "Dialog7", "Disco", "Di", "D", "Root", "Text = a",
                                            "Choice = 1", "", "Goto = 2", "dialog", "Delete = 3"};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Drops the pairs of a node and of its whole subtree. It climbs the parent pointers of the
    // reference tree, so it must run before either tree deletes anything.
    auto forget = [&](RefNode* gone) {
        std::vector<Pair> keep;
        for (const Pair& p : nodes) {
            bool inside = false;
            for (RefNode* a = p.ref; a; a = a->parent)
                if (a == gone)
                    inside = true;
            if (!inside)
                keep.push_back(p);
        }
        nodes.swap(keep);
    };
    for (int step = 0; step < 600; ++step) {
        // Out of ten: two add a top-level node, three a child, and one each a sibling, a text
        // edit, a removal, a move and a renumbering. A removal drawn with three nodes or fewer
        // falls through to the renumbering.
        const std::size_t op = pick(10);
        const std::string& text = texts[pick(texts.size())];
        if (nodes.empty() || op <= 1) {
            nodes.push_back({t.addTopLevel(text), r.add(nullptr, text)});
        } else if (op <= 4) {
            const Pair p = nodes[pick(nodes.size())];
            nodes.push_back({t.addChild(p.real, ""), r.add(p.ref, "")});
            t.setText(nodes.back().real, text);  // as a load sets it after the creation
            nodes.back().ref->text = text;
        } else if (op == 5) {
            const Pair p = nodes[pick(nodes.size())];
            nodes.push_back({t.addSibling(p.real, text), r.add(p.ref->parent, text)});
        } else if (op == 6) {
            const Pair p = nodes[pick(nodes.size())];
            t.setText(p.real, text);
            p.ref->text = text;
        } else if (op == 7 && nodes.size() > 3) {
            const Pair p = nodes[pick(nodes.size())];
            forget(p.ref);
            t.remove(p.real);
            r.remove(p.ref);
        } else if (op == 8) {
            const Pair a = nodes[pick(nodes.size())];
            const Pair b = nodes[pick(nodes.size())];
            // Both nodes are drawn freely, so a node moved before itself or into its own subtree
            // comes up too, and both trees must treat it as no change.
            t.moveBefore(a.real, b.real);
            r.moveBefore(a.ref, b.ref);
        } else {
            t.refreshlist();
            r.renumber();
        }
        expectSame(t, r, step);
        // A fatal failure inside expectSame only leaves that helper. Stopping here keeps one
        // difference from being reported again at each later step.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RenumberingMatchesWholeWalk, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// ---------------------------------------------------------------------------------------


TEST(DialogTree, ObserverSeesPreciseChanges)
{
    DialogTree t;
    fixtures::EventRecorder rec;
    addRoot(t);
    DialogNode* d1 = addSpoken(t, "a");
    addSpoken(t, "b");
    DialogNode* d3 = addSpoken(t, "c");
    // Attached after the tree is built, so the events of the creations are not recorded.
    t.setObserver(&rec);
    t.moveBefore(d3, d1);
    t.refreshlist();
    t.remove(d1);
    // The move is reported with the old text, since renumbering comes later. That renumbering then
    // changes all three dialogs, and the removed node already reads Dialog2.
    EXPECT_EQ(rec.events, (Lines{"move Dialog3 to top 1", "changed 3", "remove Dialog2"}));
}
