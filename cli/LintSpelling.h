// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// lint's spelling: --spelling LANG [--dictionaries DIR] adds the misspelt words of the spoken
// and choice texts to the problems, with the dictionary's suggestions. The words of the
// conversation's word list (NAME.words beside it) count as spelt right.
#include "core/ConversationCheck.h"
#include "core/DialogTree.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct LintSpelling {
    std::vector<core::Problem> problems;  // the conversation check's and the spelling's, merged
    // Suggestions of each spelling problem, by its position in problems.
    std::map<std::size_t, std::vector<std::string>> suggestions;
};

// The folders the dictionary of lint --spelling is looked for in: DIR of --dictionaries, the
// program folder's "Dictionaries", then the system's.
std::vector<std::string> lintDictionaryFolders(const std::optional<std::string>& dictionaries,
                                               const std::string& programFolder);

// Checks the spelling of tree (read from file) in language and merges the misspellings into
// checked. Throws core::Failure when the language has no dictionary or this build no spelling.
LintSpelling lintSpelling(const core::DialogTree& tree, const std::string& file, const std::string& language,
                          const std::vector<std::string>& folders, std::vector<core::Problem> checked);

} // namespace cli
