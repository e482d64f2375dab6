// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/StringsCommand.h"

#include "cli/CommandLine.h"
#include "cli/JsonForest.h"
#include "cli/LintCommand.h"
#include "cli/LintFit.h"

#include "core/CodePages.h"
#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/PlatformFiles.h"
#include "core/References.h"
#include "core/SafeFile.h"
#include "core/TranslationCheck.h"
#include "core/TranslationFiles.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>

namespace cli {
namespace {

constexpr const char* kUsage =
    "usage: convoria-cli strings export FILE -o OUT.pot|OUT.po|OUT.csv [--update EXISTING] [--language LANG]\n"
    "       convoria-cli strings apply FILE TRANSLATION -o OUT.dlg [--code-page N] [--allow-changes]\n"
    "       convoria-cli strings status FILE TRANSLATION [--code-page N] [--json]\n";
constexpr int kProblemsFound = 3;

struct Words {
    std::vector<std::string> files;
    std::optional<std::string> output, update, language, codePage;
    bool allowChanges = false;
    bool json = false;
};

int usageError(std::ostream& err, const std::string& text)
{
    err << "convoria-cli strings: " << text << '\n' << kUsage;
    return 2;
}

// Reads the words; returns a status when the command ends here.
std::optional<int> readWords(const std::vector<std::string>& args, Words& words, std::ostream& out, std::ostream& err)
{
    bool endOfOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool bad = false;
        if (endOfOptions) {
            words.files.push_back(a);
        } else if (a == "--") {
            endOfOptions = true;
        } else if (a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "--allow-changes") {
            words.allowChanges = true;
        } else if (a == "--json") {
            words.json = true;
        } else if (optionValue(args, i, "-o", words.output, bad) || optionValue(args, i, "--output", words.output, bad)
                   || optionValue(args, i, "--update", words.update, bad)
                   || optionValue(args, i, "--language", words.language, bad)
                   || optionValue(args, i, "--code-page", words.codePage, bad)) {
            if (bad)
                return usageError(err, a + " needs a value");
        } else if (a.size() > 1 && a[0] == '-') {
            return usageError(err, "unknown option " + a);
        } else {
            words.files.push_back(a);
        }
    }
    return std::nullopt;
}

std::string fileNameOf(const std::string& path)
{
    return core::nativePath(path).filename().u8string();
}

std::string quotedStart(std::string_view text)
{
    return "\"" + plainDumpText(core::firstWords(text, 40)) + "\"";
}

// The code page of the build: --code-page, else the translation's language.
std::optional<int> codePageFor(const Words& words, const core::TranslationCatalog& catalog, const std::string& path,
                               std::ostream& err, int& status)
{
    if (words.codePage) {
        char* end = nullptr;
        const long page = std::strtol(words.codePage->c_str(), &end, 10);
        if (end == words.codePage->c_str() || *end != '\0' || !core::isKnownCodePage(static_cast<int>(page))) {
            std::string known;
            for (int p : core::knownCodePages())
                known += (known.empty() ? "" : ", ") + std::to_string(p);
            status = usageError(err, "unknown code page " + *words.codePage + " (known: " + known + ")");
            return std::nullopt;
        }
        return static_cast<int>(page);
    }
    return core::codePageForLanguage(core::languageOfTranslation(catalog, path));
}

// One line per text the code page or the length limit would change.
void listChanges(const core::SaveChanges& changes, int page, const std::string& lead, std::ostream& err)
{
    for (const core::SaveChange& change : changes.first) {
        const std::string text(change.node->text());
        const core::StoredTextFit fit = core::storedTextFit(text, core::kMaxStoredText, page);
        std::string line = lead + "node " + std::to_string(change.index);
        if (change.dialog > 0)
            line += " in Dialog" + std::to_string(change.dialog);
        line += ": " + quotedStart(text);
        if (change.shortened)
            line += ": " + std::to_string(fit.length) + " characters cut to " + std::to_string(core::kMaxStoredText);
        if (change.replaced)
            line += ": characters that " + core::codePageText(page) + " cannot hold (" + plainDumpText(fit.unstorable)
                    + ") written as \"?\"";
        err << line << '\n';
    }
}

int runExport(const Words& words, std::ostream& err)
{
    if (words.files.size() != 1 || !words.output)
        return usageError(err, "export needs FILE and -o OUT");
    const core::LoadedDialog loaded = core::readDialogFile(words.files[0]);
    core::TranslationCatalog catalog = core::extractTexts(loaded.tree, fileNameOf(words.files[0]));
    if (words.update)
        catalog = core::updateCatalog(std::move(catalog), core::readTranslationFile(*words.update));
    if (words.language)
        catalog.language = *words.language;
    core::writeTranslationFile(catalog, *words.output, fileNameOf(words.files[0]));
    const core::TranslationCounts counts = core::countEntries(catalog);
    if (words.update)
        err << "convoria-cli strings export: " << counts.translated << " translated, " << counts.fuzzy << " fuzzy, "
            << counts.untranslated << " untranslated, " << counts.obsolete << " obsolete\n";
    return 0;
}

void listKept(const core::AppliedTranslation& applied, const std::string& lead, std::ostream& err)
{
    for (const core::KeptText& k : applied.kept)
        err << lead << (k.fuzzy ? "fuzzy, kept in the source language: " : "untranslated: ") << "node " << k.index
            << " in Dialog" << k.dialog << ": " << quotedStart(k.source) << '\n';
}

int runApply(const Words& words, std::ostream& err)
{
    if (words.files.size() != 2 || !words.output)
        return usageError(err, "apply needs FILE, TRANSLATION and -o OUT.dlg");
    const core::TranslationCatalog catalog = core::readTranslationFile(words.files[1]);
    int status = 0;
    const std::optional<int> page = codePageFor(words, catalog, words.files[1], err, status);
    if (!page)
        return status;
    core::LoadedDialog loaded = core::readDialogFile(words.files[0]);
    const core::AppliedTranslation applied = core::applyTranslation(loaded.tree, catalog);
    const std::string lead = "convoria-cli strings apply: ";
    const core::SaveChanges changes =
        core::textsChangedBySave(loaded.tree, std::numeric_limits<std::size_t>::max(), *page);
    if (changes.count > 0 && !words.allowChanges) {
        listChanges(changes, *page, lead, err);
        err << lead << "nothing written: " << changes.count << (changes.count == 1 ? " text" : " texts")
            << " would be shortened or changed in " << core::codePageText(*page)
            << " (give --allow-changes to write them so)\n";
        return 1;
    }
    core::save(loaded.tree, *words.output, loaded.size, *page);
    listChanges(changes, *page, lead + "changed: ", err);
    listKept(applied, lead, err);
    err << lead << applied.translatedTexts << " texts translated, " << applied.kept.size()
        << " kept in the source language; written in " << core::codePageText(*page) << '\n';
    return 0;
}


int runStatus(const Words& words, std::ostream& out, std::ostream& err)
{
    if (words.files.size() != 2)
        return usageError(err, "status needs FILE and TRANSLATION");
    const std::string lead = "convoria-cli strings status: ";
    std::vector<std::string> notes;
    core::TranslationCatalog catalog;
    core::TranslationReport report;
    try {
        catalog = core::readTranslationFile(words.files[1]);
        int status = 0;
        const std::optional<int> page = codePageFor(words, catalog, words.files[1], err, status);
        if (!page)
            return status;
        core::LoadedDialog loaded = core::readDialogFile(words.files[0]);
        std::unique_ptr<LintFit> fit;
        core::IniDocument ini;
        const std::string panelConfig = panelConfigOf(loaded.tree);
        if (!panelConfig.empty()) {
            ini = core::IniDocument::readFile(panelConfig);
            fit = openLintFit(core::panelConfigFrom(ini), notes);
        }
        report = core::checkTranslation(loaded.tree, catalog, *page, fit ? fit->fit() : nullptr,
                                        panelConfig.empty() ? nullptr : &ini);
    } catch (const core::Failure& failure) {
        err << lead << failure.what() << '\n';
        return 1;
    }
    const std::vector<core::Problem>& problems = report.problems;
    const core::AppliedTranslation& applied = report.applied;
    const int page = report.codePage;
    for (const std::string& note : notes)
        err << lead << "note: " << note << '\n';
    const core::TranslationCounts& counts = report.counts;
    if (words.json) {
        using ordered = nlohmann::ordered_json;
        ordered kept = ordered::array();
        for (const core::KeptText& k : applied.kept)
            kept.push_back(ordered{{"index", k.index}, {"dialog", k.dialog}, {"state", k.fuzzy ? "fuzzy" : "untranslated"},
                                   {"source", k.source}});
        ordered list = ordered::array();
        for (const core::Problem& p : problems)
            list.push_back(ordered{{"index", p.index},
                                   {"dialog", p.dialog > 0 ? ordered(p.dialog) : ordered(nullptr)},
                                   {"kind", core::problemKindName(p.kind)},
                                   {"message", p.message}});
        const ordered report{{"language", core::languageOfTranslation(catalog, words.files[1])},
                             {"codePage", page},
                             {"translated", counts.translated},
                             {"untranslated", counts.untranslated},
                             {"fuzzy", counts.fuzzy},
                             {"obsolete", counts.obsolete},
                             {"kept", kept},
                             {"problems", list}};
        out << report.dump(2, ' ', false, ordered::error_handler_t::replace) << '\n';
    } else {
        out << plainDumpText(words.files[1]) << ": " << counts.translated << " translated, " << counts.untranslated
            << " untranslated, " << counts.fuzzy << " fuzzy, " << counts.obsolete << " obsolete; written in "
            << core::codePageText(page) << '\n';
        for (const core::KeptText& k : applied.kept)
            out << plainDumpText(words.files[0]) << ':' << k.index << ": Dialog" << k.dialog << ' '
                << (k.fuzzy ? "fuzzy" : "untranslated") << ": " << quotedStart(k.source) << '\n';
        for (const core::Problem& p : problems)
            out << plainDumpText(words.files[0]) << ':' << p.index << ": " << plainDumpText(p.message) << '\n';
    }
    return report.clean() ? 0 : kProblemsFound;
}

} // namespace

int runStrings(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return usageError(err, "export, apply or status is needed");
    const std::string action = args.front();
    if (action == "--help" || action == "-h") {
        out << kUsage;
        return 0;
    }
    Words words;
    if (const std::optional<int> status = readWords({args.begin() + 1, args.end()}, words, out, err))
        return *status;
    if (action == "export")
        return runExport(words, err);
    if (action == "apply")
        return runApply(words, err);
    if (action == "status")
        return runStatus(words, out, err);
    return usageError(err, "unknown action '" + action + "' (export, apply or status)");
}

} // namespace cli
