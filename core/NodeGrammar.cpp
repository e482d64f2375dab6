// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NodeGrammar.h"

#include "core/DialogTree.h"

namespace core::grammar {

// Builds and recognises the texts that dialog tree nodes carry. The functions keep no state: some
// put a text together from numbers and names, others test a node's text or cut a piece out of it.
// Numbers are compared by building the expected text, so only the exact spelling matches:
// "Dialog7" is number 7, "Dialog07" is not.
bool isDialogNumber(std::string_view t, std::int64_t n)
{
    return t == dialogText(n);
}

// Only the first child decides; a null dialog or one without children gives false.
bool isDecisionDialog(const DialogNode* dialog)
{
    return dialog && dialog->firstChild() && isChoice(dialog->firstChild()->text());
}

bool hasGoto(const DialogNode* dialog)
{
    for (const DialogNode* c = dialog ? dialog->firstChild() : nullptr; c; c = c->nextSibling())
        if (isGoto(c->text()))
            return true;
    return false;
}

std::string dialogText(std::int64_t number) { return "Dialog" + std::to_string(number); }

// Each CR LF becomes a backslash and the letter n, while a lone CR or LF stays as it is.
std::string joinLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\\n";
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string variableText(std::string_view type, std::string_view name, std::string_view value)
{
    std::string s = "Set ";
    s += type;
    s += ' ';
    s += name;
    s += " = ";
    s += value;
    return s;
}

std::string gotoText(std::int64_t dialog) { return "Goto = " + std::to_string(dialog); }
std::string deleteDialogText(std::int64_t dialog) { return "Delete = " + std::to_string(dialog); }
std::string deleteChoiceText(std::int64_t choice, std::int64_t dialog)
{
    return "Delete = " + std::to_string(choice) + " from " + std::to_string(dialog);
}

// Positions count from 1, and 0 is taken as 1. UTF-8 continuation bytes are not counted, so in
// "éa" character 2 begins at byte 2. A text with fewer characters gives an empty string.
std::string fromCharacter(std::string_view text, std::size_t first)
{
    if (first == 0)
        first = 1;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {  // start of a character
            ++chars;
            if (chars == first)
                return std::string(text.substr(i));
        }
    }
    return {};
}

std::string configPath(std::string_view text) { return fromCharacter(text, 10); }

} // namespace core::grammar
