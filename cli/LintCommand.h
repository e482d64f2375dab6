// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli lint FILE [--program-folder DIR] [--json]
#include <iosfwd>
#include <string>
#include <vector>

namespace core {
class DialogTree;
}

namespace cli {

// The PanelConfig the conversation's configuration node names, when that file exists; else "".
std::string panelConfigOf(const core::DialogTree& tree);

// args: the words after "lint". Reads the conversation and prints every problem the check
// of the whole conversation finds: one line "FILE:TREE_INDEX: message" each, or with --json
// one array of {index, dialog, kind, message}. The runtime files are looked for in "bin" of
// the program folder given with --program-folder (or defaultProgramFolder). The texts are
// measured in the panel of the PanelConfig the configuration node names (cli/LintFit.h);
// what lint has to say about that measure goes to err as "convoria-cli lint: note: ...".
// Returns 0 without problems, 3 with problems, 1 when the file cannot be read, 2 for wrong
// arguments.
int runLint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::string& defaultProgramFolder);

} // namespace cli
