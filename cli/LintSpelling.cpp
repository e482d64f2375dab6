// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LintSpelling.h"

#include "core/Failure.h"
#include "spelling/SpellingCheck.h"

#include <filesystem>

namespace cli {

// Adds misspelt words to a list of problems already found. The folders listed here, in order of
// preference, go to lintSpelling, which opens the checker, gives it the conversation's word list
// before any text is checked, then merges the findings and looks up suggestions.
std::vector<std::string> lintDictionaryFolders(const std::optional<std::string>& dictionaries,
                                               const std::string& programFolder)
{
    std::vector<std::string> folders;
    if (dictionaries)
        folders.push_back(*dictionaries);
    if (!programFolder.empty())
        folders.push_back((std::filesystem::u8path(programFolder) / "Dictionaries").u8string());
    for (const std::string& f : spelling::systemDictionaryFolders())
        folders.push_back(f);
    return folders;
}

LintSpelling lintSpelling(const core::DialogTree& tree, const std::string& file, const std::string& language,
                          const std::vector<std::string>& folders, std::vector<core::Problem> checked)
{
    if (!spelling::available())
        throw core::Failure("spelling is not available in this build of convoria-cli (built without Hunspell)");
    spelling::SpellChecker checker;
    std::string why;
    if (!checker.open(language, folders, &why))
        throw core::Failure(why);
    checker.setWordList(spelling::readWordList(spelling::wordListPath(file)));
    const std::vector<spelling::Misspelling> found = spelling::findMisspellings(tree, checker);
    LintSpelling out;
    out.problems = spelling::mergeProblems(std::move(checked), found);
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.problems.size() && next < found.size(); ++i) {
        // Pairs the n-th Spelling problem with found[n], so the merge must keep the order of
        // found, and checked must bring no Spelling problems of its own. Two misspellings merged
        // behind one other problem get the keys 1 and 2.
        if (out.problems[i].kind != core::ProblemKind::Spelling)
            continue;
        out.suggestions[i] = checker.suggestions(found[next++].word);
    }
    return out;
}

} // namespace cli
