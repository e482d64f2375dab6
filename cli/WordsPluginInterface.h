// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What convoria-cli stats and its word-count plugin (cli/WordsPlugin.cpp) share: the one
// function the plugin exports, a plain C function, so the name's number changes only when
// its meaning does.
#include <cstddef>

#if defined(_WIN32)
#define KIT_WORDS_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KIT_WORDS_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace cli {

constexpr const char* kCountWordsFunction = "convoria_cli_count_words_1";

// The words of size bytes of UTF-8 text at Unicode word boundaries.
using CountWordsFunction = std::size_t (*)(const char* text, std::size_t size);

} // namespace cli
