// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builds a conversation of about the requested number of nodes, shaped like real work:
// spoken dialogs with texts and now and then an action, decisions whose choices hold
// further dialogs.
#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/NodeGrammar.h"

#include <filesystem>
#include <map>
#include <string>

namespace bench {

inline void generateConversation(core::DialogTree& t, int nodes)
{
    using namespace core::grammar;
    static const char* const lines[] = {
        "Good evening, traveller. The road to the harbour is closed tonight.",
        "Have you seen my brother?",
        "I only trade in daylight.",
        "Take this lantern; the marsh is darker than it looks.",
        "You again? I told you everything I know.",
    };
    core::DialogNode* root = t.addTopLevel(rootText());
    t.setImageIndex(root, kRootImage);
    t.SetNodeBoldState(root, true);
    t.addChild(root, configText("C:\\Games\\Harbour\\Configs\\panel.ini"));
    int k = 0;
    auto spoken = [&](core::DialogNode* sibling) {
        t.setDialogCounter(t.dialogCounter() + 1);
        core::DialogNode* d = sibling ? t.addSibling(sibling, dialogText(t.dialogCounter()))
                                      : t.addTopLevel(dialogText(t.dialogCounter()));
        t.setImageIndex(d, kSpokenImage);
        t.addChild(d, typeText());
        t.addChild(d, speakerText(k % 2 == 0));
        t.addChild(d, spokenText(lines[k % 5]));
        if (k % 7 == 3)
            t.addChild(d, variableText("Short", "quest_stage", std::to_string(k % 10)));
        if (k % 11 == 5)
            t.addChild(d, gotoText(1 + k % 50));
        ++k;
    };
    while (t.count() < nodes) {
        if (k % 5 == 4) {
            t.setDialogCounter(t.dialogCounter() + 1);
            core::DialogNode* d = t.addTopLevel(dialogText(t.dialogCounter()));
            t.setImageIndex(d, kDecisionImage);
            for (int c = 1; c <= 3; ++c) {
                core::DialogNode* choice = t.addChild(d, choiceText(std::to_string(c)));
                core::DialogNode* text = t.addChild(choice, choiceTextNode("I will help you, for a price."));
                spoken(text);
            }
        } else {
            spoken(nullptr);
        }
    }
    t.refreshlist();
}

// The generated conversation of about this many nodes as a file in the temporary folder,
// written once per process.
inline std::string generatedConversationFile(int nodes)
{
    static std::map<int, std::string> files;
    auto it = files.find(nodes);
    if (it != files.end())
        return it->second;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kit-bench-" + std::to_string(nodes) + ".dlg")).string();
    core::DialogTree t;
    generateConversation(t, nodes);
    core::save(t, path);
    files[nodes] = path;
    return path;
}

} // namespace bench
