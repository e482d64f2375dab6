// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The number of words in a text: the pieces between Unicode word boundaries
// (QTextBoundaryFinder) that hold a letter or a digit, so that "don't" is one word, "—" none
// and every CJK character its own.
#include <QString>

#include <cstddef>
#include <string_view>

namespace text {

std::size_t countWords(const QString& text);
std::size_t countWordsUtf8(std::string_view text);

} // namespace text
