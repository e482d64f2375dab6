// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The words of a node text as the spelling sees them, in UTF-8 and without Qt, so that the
// editor and convoria-cli split every text alike. A word is a run of letters (any character
// outside ASCII that is no space, dash, quotation mark or other punctuation counts as a letter),
// with apostrophes inside it ("don't", "l’homme"). The two characters "\n" that stand for a
// line break in a stored text separate words; runs that hold a digit are no words.
#include <cstddef>
#include <string_view>
#include <vector>

namespace spelling {

struct WordSpan {
    std::size_t offset = 0;  // in bytes, from the start of the text given
    std::size_t length = 0;  // in bytes
};

std::vector<WordSpan> splitWords(std::string_view text);

// The part of a node text that the spelling checks: the text of a spoken or choice text node
// ("Text = ..."), after its prefix; npos for every other node.
constexpr std::size_t kNotChecked = static_cast<std::size_t>(-1);
std::size_t checkedTextStart(std::string_view nodeText);

} // namespace spelling
