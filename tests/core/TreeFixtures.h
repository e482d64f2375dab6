#pragma once
// Small helpers that build conversations the way the editor's commands build them.
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <string>
#include <vector>

namespace fixtures {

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
    t.setDialogCounter(t.dialogCounter() + 1);
    core::DialogNode* d = sibling ? t.addSibling(sibling, core::grammar::dialogText(t.dialogCounter()))
                                  : t.addTopLevel(core::grammar::dialogText(t.dialogCounter()));
    t.setImageIndex(d, core::grammar::kSpokenImage);
    t.addChild(d, core::grammar::typeText());
    t.addChild(d, core::grammar::speakerText(player));
    t.addChild(d, core::grammar::spokenText(core::grammar::joinLines(text)));
    return d;
}

inline core::DialogNode* addDecision(core::DialogTree& t, const std::vector<std::string>& choices,
                                     core::DialogNode* sibling = nullptr)
{
    t.setDialogCounter(t.dialogCounter() + 1);
    core::DialogNode* d = sibling ? t.addSibling(sibling, core::grammar::dialogText(t.dialogCounter()))
                                  : t.addTopLevel(core::grammar::dialogText(t.dialogCounter()));
    t.setImageIndex(d, core::grammar::kDecisionImage);
    int k = 0;
    for (const std::string& c : choices) {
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
        out.push_back(std::string(2 * static_cast<std::size_t>(core::DialogTree::levelOf(n)), ' ') + n->text());
    });
    return out;
}

inline std::vector<std::string> dialogTexts(const core::DialogTree& t)
{
    std::vector<std::string> out;
    t.forEach([&](const core::DialogNode* n) {
        if (core::grammar::isDialog(n->text()))
            out.push_back(n->text());
    });
    return out;
}

} // namespace fixtures
