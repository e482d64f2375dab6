// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli strings export|apply|status: the conversation's texts for translators, the
// conversation built in their language, and the check of a translation.
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// args: the words after "strings". Returns the exit status: 0 done (status: complete and
// clean), 3 status found problems, 1 a file could not be read or written (or apply refused to
// change texts), 2 wrong arguments.
int runStrings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace cli
