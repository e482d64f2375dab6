// SPDX-License-Identifier: GPL-3.0-or-later
// Recorded tree changes and the undo history: reverting and replaying restore the tree
// exactly (the same nodes, texts, bold states, image indexes, counter and index), observers
// see precise changes, and the renumbering's bookkeeping stays right afterwards.
#include "ReferenceTree.h"
#include "TreeFixtures.h"

#include "core/DialogTree.h"
#include "core/EditorCommands.h"
#include "core/NodeGrammar.h"
#include "core/UndoHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

using namespace core;
using fixtures::addDecision;
using fixtures::addRoot;
using fixtures::addSpoken;
using reference::expectSame;
using reference::RefNode;
using reference::RefTree;

namespace {

// Everything a node shows or stores, and the node itself, in tree order.
struct Snapshot {
    std::vector<std::tuple<const DialogNode*, std::string, bool, int, std::int32_t>> nodes;
    std::int32_t counter = 0;
    bool operator==(const Snapshot& o) const { return nodes == o.nodes && counter == o.counter; }
};

Snapshot snapshot(const DialogTree& t)
{
    Snapshot s;
    t.forEach([&](const DialogNode* n) {
        s.nodes.emplace_back(n, n->text(), n->bold(), DialogTree::levelOf(n), n->imageIndex());
    });
    s.counter = t.dialogCounter();
    return s;
}

// Keeps a flat list of the nodes in tree order from the notifications alone, as the tree
// view's model does; it must always equal the tree.
struct FlatMirror : TreeObserver {
    DialogTree& tree;
    std::vector<const DialogNode*> rows;
    int row = -1, first = -1, last = -1;
    bool wrong = false;

    explicit FlatMirror(DialogTree& t) : tree(t) { reread(); }
    void reread()
    {
        rows.clear();
        tree.forEach([&](const DialogNode* n) { rows.push_back(n); });
    }
    int afterSubtree(const DialogNode* parent) const
    {
        return parent ? tree.treeIndexOf(parent->lastDescendant()) + 1 : tree.count();
    }
    void beginInsert(DialogNode* parent, int) override { row = afterSubtree(parent); }
    void endInsert(DialogNode* node) override { rows.insert(rows.begin() + row, node); }
    void beginRemove(DialogNode* node) override
    {
        first = tree.treeIndexOf(node);
        last = tree.treeIndexOf(node->lastDescendant());
        if (rows.at(static_cast<std::size_t>(first)) != node)
            wrong = true;
    }
    void endRemove() override { rows.erase(rows.begin() + first, rows.begin() + last + 1); }
    void beginMove(DialogNode* node, DialogNode* newParent, int destRow) override
    {
        first = tree.treeIndexOf(node);
        last = tree.treeIndexOf(node->lastDescendant());
        const DialogNode* target = newParent ? newParent->childAt(destRow) : tree.topLevelAt(destRow);
        row = target ? tree.treeIndexOf(target) : afterSubtree(newParent);
        if (row > first && row <= last)
            wrong = true;  // into its own subtree
    }
    void endMove() override
    {
        // A node that becomes the sibling of its former parent, say, can keep its rows.
        if (row == first || row == last + 1)
            return;
        if (row < first)
            std::rotate(rows.begin() + row, rows.begin() + first, rows.begin() + last + 1);
        else
            std::rotate(rows.begin() + first, rows.begin() + last + 1, rows.begin() + row);
    }
    void nodesChanged(const std::vector<DialogNode*>& nodes) override
    {
        for (const DialogNode* n : nodes)
            if (!tree.contains(n) || rows.at(static_cast<std::size_t>(tree.treeIndexOf(n))) != n)
                wrong = true;
    }
    void beginAttach(DialogNode* parent, DialogNode* prev, DialogNode* node, int count) override
    {
        row = prev ? tree.treeIndexOf(prev->lastDescendant()) + 1 : parent ? tree.treeIndexOf(parent) + 1 : 0;
        first = count;
        if (tree.contains(node))
            wrong = true;
    }
    void endAttach(DialogNode* node) override
    {
        std::vector<const DialogNode*> subtree;
        const DialogNode* end = node->lastDescendant()->nextInTreeOrder();
        for (const DialogNode* n = node; n != end; n = n->nextInTreeOrder())
            subtree.push_back(n);
        if (static_cast<int>(subtree.size()) != first)
            wrong = true;
        rows.insert(rows.begin() + row, subtree.begin(), subtree.end());
    }
    void endReset() override { reread(); }
    bool matches() const
    {
        std::vector<const DialogNode*> now;
        tree.forEach([&](const DialogNode* n) { now.push_back(n); });
        return !wrong && now == rows;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------
// Random steps of random edits, undone and redone at random: after every undo or redo the
// tree is exactly what it was at that point (the same node objects included), the view's
// flat list follows, and further edits still renumber as a walk over the whole tree would.

class UndoRestoresExactly : public ::testing::TestWithParam<unsigned> {};

TEST_P(UndoRestoresExactly, UnderRandomStepsUndosAndRedos)
{
    std::mt19937 rng(GetParam());
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    DialogTree t;
    UndoHistory h(t);
    FlatMirror mirror(t);
    t.setObserver(&mirror);
    RefTree r;
    const std::vector<std::string> texts = {"Dialog", "Dialog7", "Disco", "Di", "D", "Root", "Text = a",
                                            "Choice = 1", "", "Goto = 2", "dialog", "Delete = 3"};

    std::vector<RefTree> refAt;
    std::vector<Snapshot> snapAt;
    refAt.push_back(r.copy());
    snapAt.push_back(snapshot(t));
    std::size_t pos = 0;

    auto edit = [&] {
        const std::size_t op = pick(12);
        const std::string& text = texts[pick(texts.size())];
        const int count = t.count();
        const int i = count ? static_cast<int>(pick(static_cast<std::size_t>(count))) : 0;
        const int j = count ? static_cast<int>(pick(static_cast<std::size_t>(count))) : 0;
        if (count == 0 || op <= 1) {
            t.addTopLevel(text);
            r.add(nullptr, text);
        } else if (op <= 3) {
            DialogNode* child = t.addChild(t.nodeAt(i), "");
            RefNode* refChild = r.add(r.at(i), "");
            t.setText(child, text);  // as a load sets it after the creation
            refChild->text = text;
        } else if (op == 4) {
            RefNode* p = r.at(i);
            t.addSibling(t.nodeAt(i), text);
            r.add(p->parent, text);
        } else if (op == 5) {
            t.setText(t.nodeAt(i), text);
            r.at(i)->text = text;
        } else if (op == 6 && count > 3) {
            r.remove(r.at(i));
            t.remove(t.nodeAt(i));
        } else if (op == 7) {
            r.moveBefore(r.at(i), r.at(j));
            t.moveBefore(t.nodeAt(i), t.nodeAt(j));
        } else if (op == 8) {
            t.refreshlist();
            r.renumber();
        } else if (op == 9) {
            const bool on = pick(2) == 1;
            t.SetNodeBoldState(t.nodeAt(i), on);
            r.at(i)->bold = on;
        } else if (op == 10) {
            const auto value = static_cast<std::int32_t>(pick(20));
            t.setDialogCounter(value);
            r.counter = value;
        } else {
            t.setImageIndex(t.nodeAt(i), static_cast<std::int32_t>(pick(4)));
            if (pick(2))
                t.removeChildren(t.nodeAt(i));
            else
                t.setAttributes(t.nodeAt(i), 2, 1, 0, 3, 7);
            RefNode* n = r.at(i);
            // removeChildren has no counterpart in the reference: mirror it by hand.
            if (t.nodeAt(i)->childCount() == 0)
                n->children.clear();
        }
    };

    for (int step = 0; step < 500; ++step) {
        const std::size_t what = pick(10);
        if (what < 3 && h.canUndo()) {
            DialogNode* shown = h.undo();
            ASSERT_TRUE(t.empty() ? !shown : t.contains(shown));
            --pos;
            r = refAt[pos].copy();
            ASSERT_TRUE(snapshot(t) == snapAt[pos]) << "undo at step " << step;
        } else if (what < 5 && h.canRedo()) {
            DialogNode* shown = h.redo();
            ASSERT_TRUE(t.empty() ? !shown : t.contains(shown));
            ++pos;
            r = refAt[pos].copy();
            ASSERT_TRUE(snapshot(t) == snapAt[pos]) << "redo at step " << step;
        } else {
            h.begin("step");
            const std::size_t edits = 1 + pick(4);
            for (std::size_t e = 0; e < edits; ++e)
                edit();
            if (h.end()) {
                refAt.resize(pos + 1);
                snapAt.resize(pos + 1);
                refAt.push_back(r.copy());
                snapAt.push_back(snapshot(t));
                ++pos;
            } else {
                ASSERT_TRUE(snapshot(t) == snapAt[pos]) << "a step without changes changed the tree at " << step;
            }
        }
        ASSERT_EQ(h.position(), pos);
        ASSERT_EQ(h.size(), snapAt.size() - 1);
        expectSame(t, r, step);
        ASSERT_TRUE(mirror.matches()) << "view list after step " << step;
        if (HasFatalFailure())
            return;
    }
    ASSERT_GT(snapAt.size(), 20u);
    while (h.canUndo())
        h.undo();
    EXPECT_TRUE(snapshot(t) == snapAt.front());
    EXPECT_TRUE(mirror.matches());
    while (h.canRedo())
        h.redo();
    EXPECT_TRUE(snapshot(t) == snapAt.back());
    EXPECT_TRUE(mirror.matches());
    t.setObserver(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoRestoresExactly, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

// ---------------------------------------------------------------------------------------

TEST(UndoHistory, DeletingALargeDialogKeepsItsNodesAndCopiesNothing)
{
    DialogTree t;
    addRoot(t);
    addSpoken(t, "first");
    DialogNode* big = addDecision(t, {"a", "b"});
    for (int i = 0; i < 2000; ++i)
        addSpoken(t, "inner " + std::to_string(i), big->firstChild()->firstChild());
    addSpoken(t, "after");
    t.refreshlist();
    const Snapshot before = snapshot(t);
    const int bigSize = t.treeIndexOf(big->lastDescendant()) - t.treeIndexOf(big) + 1;

    UndoHistory h(t);
    h.begin("Delete Dialog2");
    carryOutDelete(t, planDelete(t, big));
    ASSERT_TRUE(h.end());
    EXPECT_EQ(t.count(), static_cast<int>(before.nodes.size()) - bigSize);
    EXPECT_EQ(t.dialogCounter(), 2);
    EXPECT_EQ(t.lastTopLevel()->text(), "Dialog2");
    // The step holds the subtree itself: one record for it, and one for the renumbered
    // dialog and for the counter; no record per node taken out.
    EXPECT_LE(h.memoryBytes(), static_cast<std::size_t>(bigSize) * (sizeof(DialogNode) + 32) + 4096);

    EXPECT_EQ(h.undo(), big);
    EXPECT_TRUE(snapshot(t) == before);  // the very same nodes are back
    EXPECT_EQ(h.redo(), t.lastTopLevel());  // its place: the dialog that now follows Dialog1
    EXPECT_EQ(t.count(), static_cast<int>(before.nodes.size()) - bigSize);
    EXPECT_EQ(h.undo(), big);
    EXPECT_TRUE(snapshot(t) == before);
}

TEST(UndoHistory, ShiftedDialogNumbersAreOneRecordPerRun)
{
    DialogTree t;
    addRoot(t);
    std::vector<DialogNode*> dialogs;
    for (int i = 0; i < 2000; ++i)
        dialogs.push_back(addSpoken(t, "line " + std::to_string(i)));
    t.refreshlist();
    const Snapshot before = snapshot(t);

    TreeChange removal;
    t.startRecording(removal);
    carryOutDelete(t, planDelete(t, dialogs[1]));
    t.stopRecording();
    // The subtree, one run of 1998 dialogs that moved down by one, and the counter.
    EXPECT_EQ(removal.size(), 3u);
    EXPECT_EQ(dialogs.back()->text(), "Dialog1999");
    EXPECT_LT(removal.memoryBytes(), 2048u);

    TreeChange move;
    t.startRecording(move);
    dropDialog(t, dialogs.back(), dialogs[500]);
    t.stopRecording();
    // The move, the moved dialog's new number, and one run: the dialogs from the former
    // Dialog500 on moved up by one.
    EXPECT_EQ(move.size(), 3u);
    EXPECT_EQ(dialogs.back()->text(), "Dialog500");
    EXPECT_EQ(dialogs[500]->text(), "Dialog501");

    EXPECT_TRUE(move.revert(t));
    EXPECT_TRUE(removal.revert(t));
    EXPECT_TRUE(snapshot(t) == before);
    EXPECT_TRUE(removal.replay(t));
    EXPECT_TRUE(move.replay(t));
    EXPECT_EQ(dialogs.back()->text(), "Dialog500");
    EXPECT_EQ(t.dialogCounter(), 1999);
}

TEST(UndoHistory, FocusIsTheNodeActedOnOrItsPlace)
{
    DialogTree t;
    DialogNode* root = addRoot(t);
    DialogNode* d1 = addSpoken(t, "one");
    UndoHistory h(t);

    h.begin("Add dialog");
    DialogNode* d2 = addSpoken(t, "two");
    h.end();
    EXPECT_EQ(h.undo(), d1);  // the added dialog's place: the dialog before it
    EXPECT_EQ(h.redo(), d2);

    h.begin("Add goto");
    DialogNode* go = t.addChild(d1, grammar::gotoText(2));
    h.end();
    DialogNode* shown = h.undo();
    EXPECT_EQ(shown, d1->lastChild());  // the node before the action
    EXPECT_EQ(shown->text(), "Text = one");
    EXPECT_EQ(h.redo(), go);

    h.begin("Delete");
    t.remove(d1);
    t.refreshlist();
    h.end();
    EXPECT_EQ(h.undo(), d1);
    EXPECT_EQ(h.redo(), d2);  // what now stands where Dialog1 stood

    // A subject and its alternate: the configuration node and the one it replaced.
    h.begin("Change config file");
    DialogNode* first = t.addChild(root, grammar::configText("a.ini"));
    h.setSubject(first);
    h.end();
    h.begin("Change config file");
    t.removeChildren(root);
    DialogNode* second = t.addChild(root, grammar::configText("b.ini"));
    h.setSubject(second, first);
    h.end();
    EXPECT_EQ(h.undo(), first);
    EXPECT_EQ(h.redo(), second);
    EXPECT_EQ(h.undo(), first);
    EXPECT_EQ(h.undo(), root);  // no configuration node before: its parent
}

TEST(UndoHistory, NamesNestingAndEmptySteps)
{
    DialogTree t;
    addRoot(t);
    UndoHistory h(t);
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.undoName(), "");
    EXPECT_EQ(h.undo(), nullptr);

    h.begin("Add dialog");
    h.begin("inner");  // joins the outer step
    addSpoken(t, "a");
    EXPECT_FALSE(h.end());
    EXPECT_TRUE(h.recording());
    addSpoken(t, "b");
    EXPECT_TRUE(h.end());
    EXPECT_FALSE(h.recording());
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h.undoName(), "Add dialog");

    h.begin("Nothing");
    t.setText(t.nodeAt(0), "Root");  // the same text: no change
    t.refreshlist();
    EXPECT_FALSE(h.end());
    EXPECT_EQ(h.size(), 1u);

    h.undo();
    EXPECT_EQ(t.count(), 1);
    EXPECT_EQ(t.dialogCounter(), 0);
    EXPECT_EQ(h.redoName(), "Add dialog");
    EXPECT_EQ(h.undoName(), "");
    // A new step drops what was undone.
    h.begin("Add goto");
    addSpoken(t, "c");
    h.end();
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.size(), 1u);
    EXPECT_EQ(h.undoName(), "Add goto");
}

TEST(UndoHistory, AnEditOutsideTheHistoryDropsIt)
{
    DialogTree t;
    addRoot(t);
    UndoHistory h(t);
    h.begin("Add dialog");
    DialogNode* d = addSpoken(t, "a");
    h.end();
    ASSERT_TRUE(h.canUndo());
    t.remove(d->lastChild());  // not recorded
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(h.size(), 0u);
    EXPECT_EQ(t.count(), 4);

    // Replacing the nodes (New, Open) makes every change unusable, even on its own.
    h.begin("Add dialog");
    addSpoken(t, "b");
    h.end();
    TreeChange kept;
    t.startRecording(kept);
    t.remove(t.lastTopLevel());
    t.stopRecording();
    t.clear();
    EXPECT_FALSE(kept.revert(t));
    EXPECT_FALSE(h.canUndo());
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(t.count(), 0);
}

TEST(UndoHistory, AChangeOutlivesItsTree)
{
    TreeChange removal;
    TreeChange addition;
    {
        DialogTree t;
        addRoot(t);
        addSpoken(t, "a");
        t.startRecording(removal);
        t.remove(t.lastTopLevel());
        t.stopRecording();
        t.startRecording(addition);
        addSpoken(t, "b");
        t.stopRecording();
        EXPECT_TRUE(addition.revert(t));
        EXPECT_FALSE(addition.revert(t));  // already reverted
        EXPECT_EQ(t.count(), 1);
    }
    // Both still hold nodes of the tree that is gone; destroying them must not touch them.
    EXPECT_FALSE(removal.empty());
    EXPECT_FALSE(addition.applied());
}

TEST(UndoHistory, MemoryBoundKeepsTheNewestThousandSteps)
{
    DialogTree t;
    addRoot(t);
    DialogNode* d = addSpoken(t, "a");
    UndoHistory h(t, 1);  // a budget every step exceeds
    for (int i = 0; i < 1005; ++i) {
        h.begin("Update");
        t.setText(d->lastChild(), "Text = " + std::to_string(i));
        h.end();
    }
    EXPECT_EQ(h.size(), UndoHistory::kMinimumSteps);
    int undone = 0;
    while (h.canUndo()) {
        h.undo();
        ++undone;
    }
    EXPECT_EQ(undone, 1000);
    EXPECT_EQ(d->lastChild()->text(), "Text = 4");  // the five oldest steps are gone

    // Within the budget nothing goes.
    DialogTree u;
    addRoot(u);
    DialogNode* e = addSpoken(u, "a");
    UndoHistory roomy(u);
    for (int i = 0; i < 1500; ++i) {
        roomy.begin("Update");
        u.setText(e->lastChild(), "Text = " + std::to_string(i));
        roomy.end();
    }
    EXPECT_EQ(roomy.size(), 1500u);
    EXPECT_LT(roomy.memoryBytes(), roomy.memoryBudget());
}

TEST(UndoHistory, ObserverSeesPreciseChangesOnUndoAndRedo)
{
    fixtures::EventRecorder rec;
    DialogTree t;
    addRoot(t);
    DialogNode* d1 = addSpoken(t, "a");
    addSpoken(t, "b");
    DialogNode* d3 = addSpoken(t, "c");
    UndoHistory h(t);
    h.begin("Move");
    dropDialog(t, d3, d1);
    h.end();
    h.begin("Delete");
    carryOutDelete(t, planDelete(t, d1));
    h.end();
    t.setObserver(&rec);
    h.undo();
    h.undo();
    h.redo();
    t.setObserver(nullptr);
    EXPECT_EQ(rec.events, (std::vector<std::string>{
                              // Nodes first, then the texts and bold states that changed.
                              "attach Dialog2 4 under top after Dialog1", "changed 1",  // undo the delete
                              "move Dialog3 to top 4", "changed 3",                     // undo the move
                              "move Dialog3 to top 1", "changed 3",                     // redo the move
                          }));
}
