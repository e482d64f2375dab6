// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON for convoria-cli build: a tree of depth levels with width nodes on each. On every level
// the node that goes deeper comes first and width - 1 leaves follow it, the shape that keeps
// the most nodes waiting in a walk. Shared by the tests and bench_cli.
#include <string>

namespace widedeep {

inline std::string json(int depth, int width)
{
    std::string text;
    for (int level = 0; level < depth; ++level) {
        text += level == 0 ? "[" : "\"children\": [";
        text += "{\"text\": \"Level " + std::to_string(level) + "\", ";
    }
    text += "\"children\": []";
    for (int level = 0; level < depth; ++level) {
        text += "}";
        for (int i = 1; i < width; ++i)
            text += ", {\"text\": \"Text = line " + std::to_string(i) + "\"}";
        text += "]";
    }
    return text;
}

} // namespace widedeep
