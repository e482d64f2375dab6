// SPDX-License-Identifier: GPL-3.0-or-later
// The word count of convoria-cli stats, a plugin because it needs Qt Core: the same count as
// Convoria's Statistics window (text/WordCount.h).
#include "cli/WordsPluginInterface.h"

#include "text/WordCount.h"

#include <string_view>

KIT_WORDS_PLUGIN_EXPORT std::size_t convoria_cli_count_words_1(const char* text, std::size_t size)
{
    return text::countWordsUtf8(std::string_view(text, size));
}
