// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The node grammar: how every command recognises a node's kind by the start of its text
// (case-sensitive, never by the image index), and the texts the commands build.
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

class DialogNode;

namespace grammar {

inline bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Image indexes by kind.
constexpr std::int32_t kRootImage = 3;
constexpr std::int32_t kSpokenImage = 1;
constexpr std::int32_t kDecisionImage = 2;
constexpr std::int32_t kOtherImage = 0;

// --- kind tests ---
inline bool isRoot(std::string_view t) { return t == "Root"; }
// The short test of the renumbering and of delete: "D" then "i".
inline bool isDialogShort(std::string_view t) { return t.size() >= 2 && t[0] == 'D' && t[1] == 'i'; }
inline bool isDialog(std::string_view t) { return startsWith(t, "Dialog"); }
bool isDialogNumber(std::string_view t, std::int64_t n);
inline bool isChoice(std::string_view t) { return startsWith(t, "Choice"); }
inline bool isChoiceForPlacement(std::string_view t) { return startsWith(t, "Choice = "); }
inline bool isAction(std::string_view t)
{
    return startsWith(t, "Call") || startsWith(t, "Set") || startsWith(t, "Goto") || startsWith(t, "Delete");
}
inline bool isGoto(std::string_view t) { return startsWith(t, "Goto"); }
// A decision dialog: its first child begins with "Choice".
bool isDecisionDialog(const DialogNode* dialog);
// "Goto already present": a direct child begins with "Goto".
bool hasGoto(const DialogNode* dialog);
// The update field and button are enabled for every node but the root, dialogs and choices.
inline bool isUpdatableByClick(std::string_view t) { return !isRoot(t) && !isDialog(t) && !isChoice(t); }

// --- builders ---
inline std::string rootText() { return "Root"; }
std::string dialogText(std::int64_t number);
inline std::string typeText() { return "Type = Text"; }
inline std::string speakerText(bool player) { return player ? "Speaker = Player" : "Speaker = Entity"; }
// The author's text with every CR LF pair turned into backslash-n; nothing else changes.
std::string joinLines(std::string_view text);
inline std::string spokenText(std::string_view text) { return "Text = " + std::string(text); }
inline std::string choiceText(std::string_view caption) { return "Choice = " + std::string(caption); }
inline std::string choiceTextNode(std::string_view text) { return "Text = " + std::string(text); }
std::string variableText(std::string_view type, std::string_view name, std::string_view value);
inline std::string callText(std::string_view call) { return "Call = " + std::string(call); }
std::string gotoText(std::int64_t dialog);
std::string deleteDialogText(std::int64_t dialog);
std::string deleteChoiceText(std::int64_t choice, std::int64_t dialog);
inline std::string configText(std::string_view path) { return "Config = " + std::string(path); }
// The path of a configuration node: the text from its tenth character on.
std::string configPath(std::string_view text);

// Text from the given character on (1-based, UTF-8 aware); empty when the text is shorter.
std::string fromCharacter(std::string_view text, std::size_t first);

} // namespace grammar
} // namespace core
