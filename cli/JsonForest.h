// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON form of a conversation that convoria-cli reads (build) and writes (dump --json): an
// array of the top-level nodes, each an object with text, imageIndex, selectedIndex,
// stateIndex, overlayIndex, data and children. Both directions stream: neither holds a JSON
// document in memory, so memory stays near the size of the tree, whatever the nesting.
#include "core/DialogTree.h"

#include <cstdio>
#include <iosfwd>
#include <string>
#include <string_view>

namespace cli {

// Reads the JSON from file and builds the conversation node by node in tree order, as reading a
// conversation file does: each node is created, then its text and numbers are set. Only text
// is required; missing numbers take the editor's values (0, 0, -1, -1, 0); other keys are
// ignored. Throws core::Failure: name + ": invalid JSON: ..." for bytes that are no JSON, or
// the first fault in tree order, named by its place ("[0].children[2].text must be a string").
core::DialogTree readJsonForest(std::FILE* file, const std::string& name);

// Writes the tree as JSON, indented by two blanks per level down to the 32nd level of nodes
// (deeper nodes keep its indentation, so that the output stays in proportion to the tree), one
// key per line, ended by a line break.
void writeJsonForest(const core::DialogTree& tree, std::ostream& out);

// A node's text on one line of the plain dump: every control character (U+0000 to U+001F,
// U+007F to U+009F) becomes \xHH with its code in two hexadecimal digits, and a backslash that
// would begin such a sequence becomes \x5C. Every other character stays as it is, so
// "\n" as the conversation grammar writes it reads as before.
std::string plainDumpText(std::string_view text);

} // namespace cli
