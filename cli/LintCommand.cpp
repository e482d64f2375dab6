#include "cli/LintCommand.h"

#include "cli/CommandLine.h"
#include "cli/LintFit.h"

#include "core/ConversationCheck.h"
#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/NodeGrammar.h"
#include "core/SafeFile.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>

namespace cli {
namespace {

constexpr const char* kUsage = "usage: convoria-cli lint FILE [--program-folder DIR] [--json]\n";
constexpr int kProblemsFound = 3;

void printJson(const std::vector<core::Problem>& problems, std::ostream& out)
{
    using ordered = nlohmann::ordered_json;
    ordered list = ordered::array();
    for (const core::Problem& p : problems)
        list.push_back(ordered{{"index", p.index},
                               {"dialog", p.dialog > 0 ? ordered(p.dialog) : ordered(nullptr)},
                               {"kind", core::problemKindName(p.kind)},
                               {"message", p.message}});
    out << list.dump(2, ' ', false, ordered::error_handler_t::replace) << '\n';
}

// The PanelConfig the configuration node names, when that file exists.
std::string panelConfigOf(const core::DialogTree& tree)
{
    const core::DialogNode* root = tree.firstTopLevel();
    const core::DialogNode* config = root ? root->firstChild() : nullptr;
    if (!config || !core::grammar::startsWith(config->text(), "Config = "))
        return {};
    std::string path = core::grammar::configPath(config->text());
    return core::fileExists(path) ? path : std::string();
}

// text with each control character (a line break in a file name, a tab) written as \\xHH, so
// that every problem stays one line.
std::string oneLine(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

int runLint(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
            const std::string& defaultProgramFolder)
{
    std::optional<std::string> programFolder;
    bool asJson = false;
    FileCommandLine words("lint", kUsage);
    if (const std::optional<int> status =
            words.flag("--json", asJson).option("--program-folder", programFolder).read(args, out, err))
        return *status;
    const std::string& file = words.file();
    std::vector<core::Problem> problems;
    std::vector<std::string> notes;
    try {
        const core::LoadedDialog loaded = core::readDialogFile(file);
        core::CheckOptions options;
        options.programFolder = programFolder ? *programFolder : defaultProgramFolder;
        options.documentPath = file;
        std::unique_ptr<LintFit> fit;
        const std::string panelConfig = panelConfigOf(loaded.tree);
        if (!panelConfig.empty()) {
            fit = openLintFit(panelConfig, notes);
            options.fit = fit->fit();
        }
        problems = core::checkConversation(loaded.tree, options);
    } catch (const core::Failure& failure) {
        err << "convoria-cli lint: " << failure.what() << '\n';
        return 1;
    }
    for (const std::string& note : notes)
        err << "convoria-cli lint: note: " << note << '\n';
    if (asJson) {
        printJson(problems, out);
    } else {
        std::string line;
        for (const core::Problem& p : problems) {
            line = oneLine(file + ':' + std::to_string(p.index) + ": " + p.message);
            line += '\n';
            out << line;
        }
    }
    return problems.empty() ? 0 : kProblemsFound;
}

} // namespace cli
