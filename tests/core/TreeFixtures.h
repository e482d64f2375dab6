// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers that build conversations the way the editor's commands build them.
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <string>
#include <vector>

namespace fixtures {

// Builds small conversation trees for tests and turns trees and their notifications into plain
// strings to compare. The two dialog builders raise the tree's dialog counter first and name the
// new node from it, so numbers follow the order of creation, not the place in the tree. The
// readers walk the tree in tree order and leave it unchanged. The recorder logs notifications once
// it is set as the tree's observer.
inline core::DialogNode* addRoot(core::DialogTree& t)
{
    core::DialogNode* root = t.addTopLevel(core::grammar::rootText());
    t.setImageIndex(root, core::grammar::kRootImage);
    t.SetNodeBoldState(root, true);
    return root;
}

// A spoken dialog as addDialog builds it; sibling null adds at top level.
inline core::DialogNode* addSpoken(core::DialogTree& t, const std::string& text, core::DialogNode* sibling = nullptr,
                                   bool player = true)
{
    // Raised before the text is built: with the counter at 2 the new node is named from 3.
    t.setDialogCounter(t.dialogCounter() + 1);
    core::DialogNode* d = sibling ? t.addSibling(sibling, core::grammar::dialogText(t.dialogCounter()))
                                  : t.addTopLevel(core::grammar::dialogText(t.dialogCounter()));
    t.setImageIndex(d, core::grammar::kSpokenImage);
    // Tests rely on this order: the spoken text must stay the last child, where lastChild() finds
    // it.
    t.addChild(d, core::grammar::typeText());
    t.addChild(d, core::grammar::speakerText(player));
    t.addChild(d, core::grammar::spokenText(core::grammar::joinLines(text)));
    return d;
}

// Each choice gets one child holding its text, so {"a", "b"} adds five nodes. A null sibling adds
// at top level.
inline core::DialogNode* addDecision(core::DialogTree& t, const std::vector<std::string>& choices,
                                     core::DialogNode* sibling = nullptr)
{
    t.setDialogCounter(t.dialogCounter() + 1);
    core::DialogNode* d = sibling ? t.addSibling(sibling, core::grammar::dialogText(t.dialogCounter()))
                                  : t.addTopLevel(core::grammar::dialogText(t.dialogCounter()));
    t.setImageIndex(d, core::grammar::kDecisionImage);
    int k = 0;
    for (const std::string& c : choices) {
        // Incremented before use, so choices count from 1.
        core::DialogNode* choice = t.addChild(d, core::grammar::choiceText(std::to_string(++k)));
        t.addChild(choice, core::grammar::choiceTextNode(c));
    }
    return d;
}

// The first node in tree order with exactly this text, or null.
inline core::DialogNode* find(const core::DialogTree& t, const std::string& text)
{
    core::DialogNode* hit = nullptr;
    t.forEach([&](core::DialogNode* n) {
        // The walk goes on after a match; testing hit first keeps a later duplicate from replacing
        // it.
        if (!hit && n->text() == text)
            hit = n;
    });
    return hit;
}

// The texts in tree order, each indented by two blanks per level.
inline std::vector<std::string> outline(const core::DialogTree& t)
{
    std::vector<std::string> out;
    t.forEach([&](const core::DialogNode* n) {
        out.push_back(std::string(2 * static_cast<std::size_t>(core::DialogTree::levelOf(n)), ' ') + std::string(n->text()));
    });
    return out;
}

// Includes dialogs nested under choices, without showing their depth.
inline std::vector<std::string> dialogTexts(const core::DialogTree& t)
{
    std::vector<std::string> out;
    t.forEach([&](const core::DialogNode* n) {
        if (core::grammar::isDialog(n->text()))
            out.emplace_back(n->text());
    });
    return out;
}

// Writes down every change notification of a tree as a line of text.
struct EventRecorder : core::TreeObserver {
    std::vector<std::string> events;
    static std::string name(const core::DialogNode* n) { return n ? std::string(n->text()) : std::string("top"); }
    void beginInsert(core::DialogNode* parent, int row) override
    {
        events.push_back("insert " + name(parent) + " " + std::to_string(row));
    }
    void beginRemove(core::DialogNode* n) override { events.push_back("remove " + std::string(n->text())); }
    void beginMove(core::DialogNode* n, core::DialogNode* p, int row) override
    {
        // The row counts the moving node while it is still in its old place: moving the second of
        // four top-level nodes to the end gives row 4, not 3.
        events.push_back("move " + std::string(n->text()) + " to " + name(p) + " " + std::to_string(row));
    }
    // The count covers the whole subtree: a spoken dialog with its three children gives 4.
    void beginAttach(core::DialogNode* parent, core::DialogNode* prev, core::DialogNode* n, int count) override
    {
        events.push_back("attach " + std::string(n->text()) + " " + std::to_string(count) + " under " + name(parent) + " after " +
                         (prev ? std::string(prev->text()) : std::string("none")));
    }
    void nodesChanged(const std::vector<core::DialogNode*>& nodes) override
    {
        // Keeps just the number of nodes, not which ones changed.
        events.push_back("changed " + std::to_string(nodes.size()));
    }
    void beginReset() override { events.push_back("reset"); }
};

} // namespace fixtures
