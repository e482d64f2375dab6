// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LintCommand.h"

#include "cli/CommandLine.h"
#include "cli/JsonForest.h"
#include "cli/LintFit.h"
#include "cli/LintSpelling.h"

#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/SafeFile.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>

namespace cli {
namespace {

// Checks one conversation and prints the problems found. runLint reads the command line, loads the
// file, opens the panel configuration and its measure if the tree names one, and runs the
// conversation check; with --spelling the list then passes through lintSpelling, which merges in
// the misspellings. Suggestions are keyed by position in that final list, so nothing may reorder
// or filter it between the merge and the printing. Notes wait until the checks have succeeded;
// after a Failure only its own message is printed.
constexpr const char* kUsage =
    "usage: convoria-cli lint FILE [--program-folder DIR] [--json] [--spelling LANG [--dictionaries DIR]]\n";
constexpr int kProblemsFound = 3;

void printJson(const std::vector<core::Problem>& problems, const LintSpelling& spelling, std::ostream& out)
{
    using ordered = nlohmann::ordered_json;
    ordered list = ordered::array();
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const core::Problem& p = problems[i];
        // A dialog number of 0 or below is written as null, so that readers cannot take it for a
        // real one.
        list.push_back(ordered{{"index", p.index},
                               {"dialog", p.dialog > 0 ? ordered(p.dialog) : ordered(nullptr)},
                               {"kind", core::problemKindName(p.kind)},
                               {"message", p.message}});
        // A spelling problem without any suggestion still gets an empty array here, while the
        // plain output leaves the brackets out.
        const auto s = spelling.suggestions.find(i);
        if (s != spelling.suggestions.end())
            list.back()["suggestions"] = s->second;
    }
    // With replace, invalid UTF-8 in a message comes out as U+FFFD; the default handler would
    // throw, and this runs outside runLint's try block.
    out << list.dump(2, ' ', false, ordered::error_handler_t::replace) << '\n';
}

std::string suggestionList(const std::vector<std::string>& words)
{
    std::string out;
    for (std::size_t i = 0; i < words.size() && i < 5; ++i)
        out += (i ? ", " : "") + words[i];
    return out;
}

} // namespace

std::string panelConfigOf(const core::DialogTree& tree)
{
    const core::DialogNode* root = tree.firstTopLevel();
    // Only the first child of the first top-level node counts as the configuration node; an empty
    // tree or a childless root gives "".
    const core::DialogNode* config = root ? root->firstChild() : nullptr;
    if (!config || !core::grammar::startsWith(config->text(), "Config = "))
        return {};
    std::string path = core::grammar::configPath(config->text());
    return core::fileExists(path) ? path : std::string();
}

int runLint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::string& defaultProgramFolder)
{
    std::optional<std::string> programFolder;
    std::optional<std::string> language, dictionaries;
    bool asJson = false;
    FileCommandLine words("lint", kUsage);
    if (const std::optional<int> status = words.flag("--json", asJson)
                                              .option("--program-folder", programFolder)
                                              .option("--spelling", language)
                                              .option("--dictionaries", dictionaries)
                                              .read(args, out, err))
        return *status;
    const std::string& file = words.file();
    std::vector<core::Problem> problems;
    std::vector<std::string> notes;
    LintSpelling spelling;
    try {
        const core::LoadedDialog loaded = core::readDialogFile(file);
        core::CheckOptions options;
        options.programFolder = programFolder ? *programFolder : defaultProgramFolder;
        options.documentPath = file;
        // The PanelConfig is read once, for the generator's checks and for the measure.
        std::unique_ptr<LintFit> fit;
        // ini and fit live outside the if because options holds plain pointers into them, which
        // must stay valid until checkConversation returns.
        core::IniDocument ini;
        const std::string panelConfig = panelConfigOf(loaded.tree);
        if (!panelConfig.empty()) {
            ini = core::IniDocument::readFile(panelConfig);
            options.panelConfig = &ini;
            fit = openLintFit(core::panelConfigFrom(ini), notes);
            options.fit = fit ? fit->fit() : nullptr;
        }
        problems = core::checkConversation(loaded.tree, options);
        if (language) {
            // The list is moved in and taken back merged on the next line. If this throws, say for
            // a missing dictionary, the command returns 1 and the problems already found are not
            // printed.
            spelling = lintSpelling(loaded.tree, file, *language,
                                    lintDictionaryFolders(dictionaries, options.programFolder), std::move(problems));
            problems = std::move(spelling.problems);
        }
    } catch (const core::Failure& failure) {
        err << "convoria-cli lint: " << failure.what() << '\n';
        return 1;
    }
    for (const std::string& note : notes)
        err << "convoria-cli lint: note: " << note << '\n';
    if (asJson) {
        printJson(problems, spelling, out);
    } else {
        std::string line;
        for (std::size_t i = 0; i < problems.size(); ++i) {
            const core::Problem& p = problems[i];
            // Control characters of a node text are written as dump writes them: one
            // problem stays one line, and no text can print a problem of its own.
            std::string message = p.message;
            const auto s = spelling.suggestions.find(i);
            if (s != spelling.suggestions.end() && !s->second.empty())
                message += " (suggestions: " + suggestionList(s->second) + ")";
            // File name and message are escaped separately, before the real line break is added: a
            // line feed inside a message prints as \x0A.
            line = plainDumpText(file) + ':' + std::to_string(p.index) + ": " + plainDumpText(message) + '\n';
            out << line;
        }
    }
    return problems.empty() ? 0 : kProblemsFound;
}

} // namespace cli
