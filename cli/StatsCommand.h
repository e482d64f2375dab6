// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli stats FILE... [--json]
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// args: the words after "stats". Prints the figures of each conversation (core/
// ConversationStatistics.h) as a row of a table, with a total row for several files, then
// the speakers, the longest line and the dialogs no route reaches; with --json one object
// {files: [...], total}. Words are counted by the plugin convoria-cli-words; without it
// the other figures are printed and a note on standard error says what is missing.
// Returns 0, 1 when a file cannot be read, 2 for wrong arguments.
int runStats(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
