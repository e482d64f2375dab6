#include "cli/GenerateCommand.h"

#include "cli/CommandLine.h"

#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/Failure.h"
#include "core/ProjectGenerator.h"

#include <optional>
#include <ostream>

namespace cli {
namespace {

constexpr const char* kUsage = "usage: convoria-cli generate FILE.dlg [--name NAME] [--program-folder DIR]\n";

class CommandLinePrompts : public core::GeneratorPrompts {
public:
    CommandLinePrompts(std::optional<std::string> name, std::ostream& out) : name_(std::move(name)), out_(out) {}
    std::optional<std::string> askProjectName(const std::string&, const std::string&, const std::string&) override
    {
        return name_;  // no name given: the proposed one, as Cancel in the input box
    }
    void message(const std::string& text) override { out_ << text << '\n'; }

private:
    std::optional<std::string> name_;
    std::ostream& out_;
};

} // namespace

int runGenerate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const std::string& defaultProgramFolder)
{
    std::optional<std::string> file;
    std::optional<std::string> name;
    std::optional<std::string> programFolder;
    bool endOfOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        bool bad = false;
        if (!endOfOptions && (word == "--help" || word == "-h")) {
            out << kUsage;
            return 0;
        }
        if (!endOfOptions && word == "--") {
            endOfOptions = true;
            continue;
        }
        if (!endOfOptions && (optionValue(args, i, "--name", name, bad) ||
                              optionValue(args, i, "--program-folder", programFolder, bad))) {
            if (bad) {
                err << "convoria-cli generate: " << word << " needs a value\n" << kUsage;
                return 2;
            }
            continue;
        }
        if (!endOfOptions && word.size() > 1 && word[0] == '-') {
            err << "convoria-cli generate: unknown option " << word << '\n' << kUsage;
            return 2;
        }
        if (file) {
            err << "convoria-cli generate: only one conversation file can be given\n" << kUsage;
            return 2;
        }
        file = word;
    }
    if (!file) {
        err << "convoria-cli generate: no conversation file given\n" << kUsage;
        return 2;
    }
    const std::string folder = programFolder ? *programFolder : defaultProgramFolder;
    if (folder.empty()) {
        err << "convoria-cli generate: no program folder\n";
        return 2;
    }
    try {
        core::DialogTree tree;
        core::load(tree, *file);
        CommandLinePrompts prompts(name, out);
        const core::GeneratorResult result = core::generateProject(tree, *file, folder, prompts);
        return result.completed ? 0 : 1;
    } catch (const core::Failure& failure) {
        err << "convoria-cli generate: " << failure.what() << '\n';
        return 1;
    }
}

} // namespace cli
