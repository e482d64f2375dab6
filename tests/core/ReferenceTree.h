// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plain reference for the DialogTree: nodes own their children, and the renumbering walks
// the whole tree before every creation, exactly as the tree's rules say. Tests run the same
// edits on both and compare.
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reference {

// Models the dialog tree with unique_ptr vectors, so that a test can apply an edit to both trees
// and compare them. add renumbers the existing nodes and then appends, while remove and moveBefore
// change only the structure, so numbers stay stale until the next renumber. The order of walk is
// the tree order that at, renumber and expectSame rely on. Parent pointers do not own and must
// match the vector that holds the node.
struct RefNode {
    std::string text;
    bool bold = false;
    RefNode* parent = nullptr;
    std::vector<std::unique_ptr<RefNode>> children;
};

struct RefTree {
    std::vector<std::unique_ptr<RefNode>> top;
    int counter = 0;

    RefTree() = default;
    RefTree(RefTree&&) = default;
    RefTree& operator=(RefTree&&) = default;

    // A deep copy.
    RefTree copy() const
    {
        RefTree out;
        out.counter = counter;
        // Top-level copies get a null parent and copyNode links the deeper ones, so no pointer
        // leads back into the source tree.
        for (const auto& n : top)
            out.top.push_back(copyNode(*n, nullptr));
        return out;
    }

    // Pre-order with an explicit stack: nodes are pushed in reverse so that the first one is
    // popped first.
    template <typename F> void walk(F&& f)
    {
        std::vector<RefNode*> stack;
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            stack.push_back(it->get());
        while (!stack.empty()) {
            RefNode* n = stack.back();
            stack.pop_back();
            // f runs before n's children are read, so it must not delete n.
            f(n);
            for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
                stack.push_back(it->get());
        }
    }
    // The node at a tree index, or null.
    RefNode* at(int index)
    {
        // Stays null for a negative index or one past the end.
        RefNode* hit = nullptr;
        int i = 0;
        walk([&](RefNode* n) {
            if (i++ == index)
                hit = n;
        });
        return hit;
    }
    void renumber()
    {
        int count = 0;
        walk([&](RefNode* n) {
            if (core::grammar::isDialogShort(n->text)) {
                n->text = core::grammar::dialogText(++count);
                n->bold = true;
            }
            if (n->text == "Root")
                n->bold = true;
        });
        counter = count;
    }
    std::vector<std::unique_ptr<RefNode>>& siblingsOf(RefNode* n) { return n->parent ? n->parent->children : top; }
    RefNode* add(RefNode* parent, const std::string& text)
    {
        // Runs before the new node exists, so its text stays as given and counter leaves it out.
        renumber();
        auto node = std::make_unique<RefNode>();
        node->text = text;
        node->parent = parent;
        RefNode* raw = node.get();
        (parent ? parent->children : top).push_back(std::move(node));
        return raw;
    }
    void remove(RefNode* n)
    {
        auto& s = siblingsOf(n);
        for (auto it = s.begin(); it != s.end(); ++it)
            if (it->get() == n) {
                // Destroys the whole subtree and invalidates it, hence the return.
                s.erase(it);
                return;
            }
    }
    void moveBefore(RefNode* n, RefNode* target)
    {
        // If n is target or one of its ancestors, the move would put n inside itself, so nothing
        // happens.
        for (RefNode* a = target; a; a = a->parent)
            if (a == n)
                return;
        auto& from = siblingsOf(n);
        std::unique_ptr<RefNode> owned;
        for (auto it = from.begin(); it != from.end(); ++it)
            if (it->get() == n) {
                owned = std::move(*it);
                from.erase(it);
                break;
            }
        // Searched after the erase, because both nodes may share one vector: moving A before C in
        // A B C leaves B C, then gives B A C.
        auto& to = siblingsOf(target);
        for (auto it = to.begin(); it != to.end(); ++it)
            if (it->get() == target) {
                owned->parent = target->parent;
                to.insert(it, std::move(owned));
                return;
            }
    }

private:
    static std::unique_ptr<RefNode> copyNode(const RefNode& n, RefNode* parent)
    {
        auto out = std::make_unique<RefNode>();
        out->text = n.text;
        out->bold = n.bold;
        out->parent = parent;
        for (const auto& c : n.children)
            out->children.push_back(copyNode(*c, out.get()));
        return out;
    }
};

// Texts, bold states and counter agree, and the tree's index answers in tree order.
inline void expectSame(core::DialogTree& t, RefTree& r, int step)
{
    std::vector<std::pair<std::string, bool>> a, b;
    t.forEach([&](core::DialogNode* n) { a.emplace_back(n->text(), n->bold()); });
    r.walk([&](RefNode* n) { b.emplace_back(n->text, n->bold); });
    // An ASSERT leaves only this function, so the caller carries on.
    ASSERT_EQ(a, b) << "after step " << step;
    ASSERT_EQ(t.dialogCounter(), r.counter) << "after step " << step;
    ASSERT_EQ(t.count(), static_cast<int>(a.size()));
    int i = 0;
    t.forEach([&](core::DialogNode* n) {
        ASSERT_EQ(t.nodeAt(i), n);
        ASSERT_EQ(t.treeIndexOf(n), i);
        ++i;
    });
}

} // namespace reference
