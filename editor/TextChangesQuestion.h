// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The question asked before texts are cut to the file's limit or get characters written as
// "?": by a save, and by a replacement that would make texts so.
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

namespace convoria {

struct TextChangeLine {
    int index = 0;             // the node's tree index
    std::int64_t dialog = 0;   // the dialog that holds it; 0 for none
    std::string_view text;     // the text the line quotes the first words of
    bool shortened = false;    // cut to its first 255 characters
    bool replaced = false;     // characters written as "?"
};

// "N texts will be shortened or changed when saved:", a line for each of listed, "- and M more"
// for the rest of count, then the last line, ask ("Save anyway?").
QString textChangesQuestion(int count, const std::vector<TextChangeLine>& listed, const QString& ask);

} // namespace convoria
