// SPDX-License-Identifier: GPL-3.0-or-later
// The node storage alone: random appends, detaches, attaches at every kind of place and
// moves keep the sibling rings, rows, counts, the tree index and the last node exactly as a
// plain model of child lists says.
#include "core/NodeStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace core;

namespace {

// Children lists per parent (null: the top level); nodes out of the tree have no entry.
struct Model {
    // The lists below a detached node stay here, so that a later attach brings the whole subtree
    // back. Null is a valid key in both maps.
    std::map<const DialogNode*, std::vector<DialogNode*>> children;
    // Null for a node at the top level. The entry of a detached node keeps its former parent until
    // an attach overwrites it.
    std::map<const DialogNode*, const DialogNode*> parent;

    // Creates an empty list for a node not seen before. References into a std::map stay valid when
    // other keys are added, which the move in the test relies on while it holds two lists.
    std::vector<DialogNode*>& of(const DialogNode* p) { return children[p]; }
    // Appends everything below p in tree order, each node before its children. It neither includes
    // p itself nor clears out.
    void walk(const DialogNode* p, std::vector<DialogNode*>& out)
    {
        for (DialogNode* c : of(p)) {
            out.push_back(c);
            walk(c, out);
        }
    }
    // A freed subtree: its slots may come back as new nodes.
    void forget(const DialogNode* n)
    {
        // Children go first, since erasing n's entry also loses the list that leads to them.
        // Entries left behind would give a new node at the same address the children of the old
        // one.
        for (DialogNode* c : of(n))
            forget(c);
        children.erase(n);
        parent.erase(n);
    }
};

// A failed ASSERT leaves only this function, so the caller has to look at HasFatalFailure to stop.
void expectSame(NodeStore& s, Model& m, int step)
{
    std::vector<DialogNode*> order;
    m.walk(nullptr, order);
    ASSERT_EQ(s.count(), static_cast<int>(order.size())) << step;
    ASSERT_EQ(s.topCount(), static_cast<int>(m.of(nullptr).size())) << step;
    ASSERT_EQ(s.lastNode(), order.empty() ? nullptr : order.back()) << step;
    std::vector<DialogNode*> walked;
    // Follows the links between nodes, without asking for positions. The loop below then checks
    // nodeAt and treeIndexOf against the same order, so links and index are compared with the
    // model separately.
    for (DialogNode* n = s.firstTop(); n; n = n->nextInTreeOrder())
        walked.push_back(n);
    ASSERT_EQ(walked, order) << step;
    for (std::size_t i = 0; i < order.size(); ++i) {
        DialogNode* n = order[i];
        ASSERT_EQ(s.nodeAt(static_cast<int>(i)), n) << step;
        ASSERT_EQ(s.treeIndexOf(n), static_cast<int>(i)) << step;
        ASSERT_TRUE(s.contains(n)) << step;
        const std::vector<DialogNode*>& kids = m.of(n);
        ASSERT_EQ(n->childCount(), static_cast<int>(kids.size())) << step;
        ASSERT_EQ(n->firstChild(), kids.empty() ? nullptr : kids.front()) << step;
        ASSERT_EQ(n->lastChild(), kids.empty() ? nullptr : kids.back()) << step;
        // The parent comes from the store and the list from the model. If the store has the wrong
        // parent, n is not found, row equals the size, and the ASSERT_LT stops before the list is
        // read out of range.
        const std::vector<DialogNode*>& siblings = m.of(n->parent());
        const auto row = std::find(siblings.begin(), siblings.end(), n) - siblings.begin();
        ASSERT_LT(static_cast<std::size_t>(row), siblings.size()) << step;
        ASSERT_EQ(s.indexAmongSiblings(n), row) << step;
        ASSERT_EQ(s.prevSibling(n), row == 0 ? nullptr : siblings[static_cast<std::size_t>(row) - 1]) << step;
        ASSERT_EQ(n->nextSibling(), static_cast<std::size_t>(row) + 1 == siblings.size() ? nullptr
                                                                                        : siblings[static_cast<std::size_t>(row) + 1])
            << step;
        ASSERT_EQ(s.firstSibling(n), siblings.front()) << step;
        // For a node without children this asks for index -1, which must give null.
        ASSERT_EQ(n->childAt(static_cast<int>(kids.size()) - 1), kids.empty() ? nullptr : kids.back()) << step;
    }
}

// Climbs from node to the top. A node counts as inside itself, and null, the top level, is inside
// nothing, so a move to the top level is not ruled out.
bool inside(const DialogNode* node, const DialogNode* subtree)
{
    for (const DialogNode* a = node; a; a = a->parent())
        if (a == subtree)
            return true;
    return false;
}

} // namespace

// The parameter is the seed of the random changes, so a failing run can be repeated by its number.
class NodeStoreMatchesModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(NodeStoreMatchesModel, UnderRandomChanges)
{
    std::mt19937 rng(GetParam());
    NodeStore s;
    Model m;
    std::vector<DialogNode*> in;  // nodes standing in the tree
    struct Out {
        DialogNode* node;
        // What detach returned for the subtree, the node itself included; attach needs the number
        // again.
        int nodes;
    };
    std::vector<Out> out;  // subtrees taken out
    // n must not be zero, as it is the divisor. The branches below make sure of that before they
    // pick from a list.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto refresh = [&] {
        in.clear();
        m.walk(nullptr, in);
    };
    // A place among parent's children: first, last or in between, by model row.
    auto placeIn = [&](DialogNode* parent) -> std::size_t { return pick(m.of(parent).size() + 1); };
    for (int step = 0; step < 1500; ++step) {
        // Build the index now and then, so that its incremental upkeep is checked too.
        if (pick(4) == 0)
            s.nodeAt(0);
        // Out of ten values 0 to 2 append, 3 and 4 detach, 5 and 6 attach, 7 and 8 move, and 9
        // releases. When a condition does not hold, the value falls through to a later branch: a 3
        // with two nodes in the tree and nothing taken out becomes a move.
        const std::size_t op = pick(10);
        // An empty tree forces an append, so the attach and move branches can pick from in without
        // checking it.
        if (in.empty() || op <= 2) {
            DialogNode* parent = in.empty() || pick(3) == 0 ? nullptr : in[pick(in.size())];
            DialogNode* n = s.create("n" + std::to_string(step));
            s.append(parent, n);
            m.of(parent).push_back(n);
            m.parent[n] = parent;
        } else if (op <= 4 && in.size() > 2) {
            DialogNode* n = in[pick(in.size())];
            std::vector<DialogNode*> sub;
            m.walk(n, sub);
            const int nodes = s.detach(n, nullptr);
            // walk leaves out n itself, hence the one added.
            ASSERT_EQ(nodes, static_cast<int>(sub.size()) + 1);
            std::vector<DialogNode*>& siblings = m.of(m.parent[n]);
            siblings.erase(std::find(siblings.begin(), siblings.end(), n));
            out.push_back({n, nodes});
        } else if (op <= 6 && !out.empty()) {
            const std::size_t k = pick(out.size());
            const Out o = out[k];
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
            DialogNode* parent = pick(4) == 0 ? nullptr : in[pick(in.size())];
            const std::size_t row = placeIn(parent);
            std::vector<DialogNode*>& siblings = m.of(parent);
            // The third argument is the sibling to stand behind, null for the first place: row 2
            // means behind siblings[1]. It is read before the model's list is changed.
            s.attach(o.node, parent, row == 0 ? nullptr : siblings[row - 1], o.nodes);
            siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(row), o.node);
            m.parent[o.node] = parent;
        } else if (op <= 8) {
            DialogNode* n = in[pick(in.size())];
            DialogNode* parent = pick(4) == 0 ? nullptr : in[pick(in.size())];
            // Putting a node below itself would cut the subtree off in a cycle. Nothing has
            // changed yet, so the step can be skipped without a comparison.
            if (inside(parent, n))
                continue;
            std::vector<DialogNode*>& from = m.of(m.parent[n]);
            // Removed before the new row is drawn. When both parents are the same, the rows then
            // count the siblings without n, and n cannot be picked as its own predecessor.
            from.erase(std::find(from.begin(), from.end(), n));
            std::vector<DialogNode*>& to = m.of(parent);
            const std::size_t row = pick(to.size() + 1);
            s.relocate(n, parent, row == 0 ? nullptr : to[row - 1]);
            to.insert(to.begin() + static_cast<std::ptrdiff_t>(row), n);
            m.parent[n] = parent;
        } else if (!out.empty()) {
            const Out o = out.back();
            out.pop_back();
            // After the release the address may be handed out again by create, so the model must
            // not keep anything under it.
            m.forget(o.node);
            NodeStore::releaseSubtree(*s.storage(), o.node);
        }
        refresh();
        expectSame(s, m, step);
        // Further steps on a store that already differs from the model would only hide the first
        // failure.
        if (HasFatalFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, NodeStoreMatchesModel, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

TEST(NodeStore, FreedNodesAreReusedAndTheirTextsCompacted)
{
    NodeStore s;
    DialogNode* top = s.create("top");
    s.append(nullptr, top);
    std::vector<DialogNode*> seen;
    for (int round = 0; round < 50; ++round) {
        // The texts add up to 50 * 1000 bytes over all rounds, while only one of them is in use at
        // a time.
        DialogNode* n = s.create(std::string(1000, static_cast<char>('a' + round % 26)));
        s.append(top, n);
        // Kept only to compare addresses; the nodes are not read through these pointers after
        // their release.
        seen.push_back(n);
        s.detach(n, nullptr);
        NodeStore::releaseSubtree(*s.storage(), n);
    }
    // One slot serves every round; the texts of the freed nodes are given back.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), seen.front()), 50);
    EXPECT_EQ(top->text(), "top");
    // Only the three bytes of "top" still count. That text was stored before all the others and
    // must come through any compaction unchanged, as the line above checks.
    EXPECT_EQ(s.texts().liveBytes(), 3u);
    EXPECT_LT(s.texts().reservedBytes(), 8 * TextArena::kLargestChunk);
}
