// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spelling of a whole conversation: every word of its spoken and choice texts that the
// dictionary does not know, as problems of their own kind beside those of the conversation
// check. The editor's problems panel and "convoria-cli lint --spelling" both list them.
#include "core/ConversationCheck.h"
#include "core/DialogTree.h"
#include "spelling/SpellChecker.h"
#include "spelling/TextWords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spelling {

struct Misspelling {
    int index = 0;            // tree index of the text node
    std::int64_t dialog = 0;  // the dialog that holds it; 0 for none
    std::size_t offset = 0;   // the word, in bytes of the node's text
    std::size_t length = 0;
    std::string word;
};

// The misspelt words of one node's text (offsets in the whole node text); none for nodes
// whose text is not checked.
std::vector<WordSpan> misspeltWords(std::string_view nodeText, SpellChecker& checker);

// The same for a node of a tree, kept by the checker until the node's text changes.
std::vector<WordSpan> misspeltWords(const core::DialogNode* node, SpellChecker& checker);

// Every misspelt word, in tree order.
std::vector<Misspelling> findMisspellings(const core::DialogTree& tree, SpellChecker& checker);

// "Spelling: 'Teh' in Dialog3".
std::string misspellingMessage(const Misspelling& m);
core::Problem toProblem(const Misspelling& m);

// The problems of both checks, in tree order (a node's conversation problems first).
std::vector<core::Problem> mergeProblems(std::vector<core::Problem> checked, const std::vector<Misspelling>& spelling);

// text with the bytes [offset, offset + length) replaced.
std::string replaceWord(std::string_view text, std::size_t offset, std::size_t length, std::string_view replacement);

} // namespace spelling
