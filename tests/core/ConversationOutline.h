// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small conversations for tests, written as outlines.
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <sstream>
#include <string>
#include <vector>

namespace kittest {

// Builds a conversation from a short outline, one node per line, two blanks per level:
//   E: text / P: text   a spoken dialog of the entity / the player with that text
//   S:                  a spoken dialog without a text node (it shows nothing)
//   ?                   a decision; its lines "k: text" are its choices
//   anything else       a node with exactly that text (actions: Goto = 3, Set Short x = 1, ...)
// Dialogs are numbered by their place, as a load numbers them.
inline core::DialogTree conversation(const std::string& outline)
{
    using namespace core::grammar;
    core::DialogTree t;
    core::DialogNode* root = t.addTopLevel(rootText());
    t.setImageIndex(root, kRootImage);
    std::vector<core::DialogNode*> open;
    std::istringstream in(outline);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t blanks = line.find_first_not_of(' ');
        if (blanks == std::string::npos)
            continue;
        const std::size_t level = blanks / 2;
        const std::string text = line.substr(blanks);
        open.resize(level);
        core::DialogNode* parent = open.empty() ? nullptr : open.back();
        const auto add = [&](const std::string& nodeText) {
            return parent ? t.addChild(parent, nodeText) : t.addTopLevel(nodeText);
        };
        core::DialogNode* n = nullptr;
        if (text.rfind("E:", 0) == 0 || text.rfind("P:", 0) == 0 || text == "S:") {
            n = add("Dialog");
            t.setImageIndex(n, kSpokenImage);
            t.addChild(n, typeText());
            t.addChild(n, speakerText(text[0] == 'P'));
            if (text != "S:")
                t.addChild(n, spokenText(text.size() > 3 ? text.substr(3) : std::string()));
        } else if (text == "?") {
            n = add("Dialog");
            t.setImageIndex(n, kDecisionImage);
        } else if (text.size() > 2 && text[0] >= '1' && text[0] <= '9' && text[1] == ':') {
            n = add(choiceText(text.substr(0, 1)));
            t.addChild(n, choiceTextNode(text.size() > 3 ? text.substr(3) : std::string()));
        } else {
            n = add(text);
        }
        open.push_back(n);
    }
    t.refreshlist();
    return t;
}

} // namespace kittest
