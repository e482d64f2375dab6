// SPDX-License-Identifier: GPL-3.0-or-later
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

// Runs the project generator without asking anything. runGenerate parses the words, settles the
// program folder, loads the conversation and passes the generator a CommandLinePrompts, which
// answers its question for a name from --name and sends its messages to out. Usage mistakes end
// with status 2 before the conversation is opened.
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
    std::optional<std::string> name;
    std::optional<std::string> programFolder;
    FileCommandLine words("generate", kUsage);
    if (const std::optional<int> status =
            words.help().option("--name", name).option("--program-folder", programFolder).read(args, out, err))
        return *status;
    const std::string& file = words.file();
    // A folder given on the command line wins even if it is empty, as after "--program-folder=",
    // and the next test then refuses it.
    const std::string folder = programFolder ? *programFolder : defaultProgramFolder;
    if (folder.empty()) {
        err << "convoria-cli generate: no program folder\n";
        return 2;
    }
    // Catching core::Failure here puts "convoria-cli generate:" before the reason. Exceptions of
    // unrelated types pass on to the caller.
    try {
        core::DialogTree tree;
        core::load(tree, file);
        CommandLinePrompts prompts(name, out);
        const core::GeneratorResult result = core::generateProject(tree, file, folder, prompts);
        return result.completed ? 0 : 1;
    } catch (const core::Failure& failure) {
        err << "convoria-cli generate: " << failure.what() << '\n';
        return 1;
    }
}

} // namespace cli
