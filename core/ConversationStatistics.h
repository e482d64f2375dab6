// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures of a conversation for translation and voice budgets: dialogs, decisions,
// choices, spoken lines per speaker, words and characters of the spoken and choice texts, the
// longest line, and the dialogs that no route from Dialog1 reaches (by the play's reading
// rules: gotos, the dialog that follows, every choice of a decision; removals by delete
// actions are not followed, so a dialog counts as reached when some play could show it).
//
// Words are counted by a function the caller gives: the programs count at Unicode word
// boundaries with Qt (text/WordCount.h), which the core does not link.
#include "core/DialogTree.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The words of a text (UTF-8, line breaks already turned into spaces).
using WordCounter = std::function<std::size_t(std::string_view)>;

struct TextFigures {
    std::size_t lines = 0;       // texts (a spoken dialog's text, or a choice's)
    std::size_t words = 0;
    std::size_t characters = 0;  // Unicode characters; a "\n" line break counts as none
    TextFigures& operator+=(const TextFigures& o)
    {
        lines += o.lines;
        words += o.words;
        characters += o.characters;
        return *this;
    }
};

struct SpeakerFigures {
    std::string speaker;  // "Player", "Entity", ...; empty for a spoken dialog without speaker
    TextFigures spoken;
};

struct ConversationFigures {
    std::string name;  // the file, or "Total"
    std::size_t dialogs = 0;
    std::size_t decisions = 0;
    std::size_t choices = 0;
    std::vector<SpeakerFigures> speakers;  // in order of first appearance
    TextFigures spoken;                    // every spoken text
    TextFigures choiceTexts;               // every choice text
    TextFigures total;                     // spoken and choice texts
    // The longest line (a spoken or choice text cut at its line breaks), in characters.
    struct Line {
        std::size_t characters = 0;
        int index = -1;           // tree index of its text node; -1 when there is none
        std::int64_t dialog = 0;  // the dialog that holds it
        std::string text;
        std::string name;         // Total: the file it is in
    } longestLine;
    std::vector<std::int64_t> unreachable;  // dialog numbers no route from Dialog1 reaches
    std::size_t unreachableCount = 0;       // Total: the sum over the files
};

ConversationFigures countConversation(const DialogTree& tree, const WordCounter& countWords);

// Adds figures to total (speakers by name, the longest line the longer one).
void addFigures(ConversationFigures& total, const ConversationFigures& figures);

} // namespace core
