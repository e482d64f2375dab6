// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli without Qt: lint's fit check is a plugin, loaded only when a panel names a text
// font. Every other command starts without Qt's libraries; without its plugin lint says that
// the fit check is not available and checks the rest; an installed program finds the plugin in
// its library folder. And lint reads the PanelConfig once for the checks and the measure.
#include "FitTestPanel.h"
#include "RunCli.h"
#include "ShellCommand.h"

#include "cli/LintFit.h"
#include "core/DialogFile.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"
#include "core/SafeFile.h"
#include "../core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using scratch::ScratchFolder;

#if KIT_CLI_FIT_CHECK

constexpr const char* kTooLong = "A line far too long for a panel that is two hundred pixels wide.";

class FitPlugin : public ::testing::Test {
protected:
    // The shared 200 x 60 panel (FitTestPanel.h), its choice buttons at 0, 4; font: its
    // player and entity font ("" for none).
    std::string panel(const std::string& font, const std::string& name = "panel.ini")
    {
        return fittest::writePanel(tmp, font, font, name, 0);
    }
    // Root with the configuration node and Dialog1, whose text is too wide for the panel.
    std::string conversation(const std::string& ini, const std::string& name = "talk.dlg")
    {
        using namespace core::grammar;
        core::DialogTree tree;
        tree.addChild(tree.addTopLevel(rootText()), configText(ini));
        core::DialogNode* d = tree.addTopLevel("Dialog");
        tree.addChild(d, typeText());
        tree.addChild(d, speakerText(false));
        tree.addChild(d, spokenText(kTooLong));
        const std::string path = tmp.file(name);
        core::save(tree, path);
        return path;
    }
    // A program folder whose bin holds the game-side runtime.
    std::string programFolder()
    {
        tmp.put("kit/bin/Dialog.dll", "runtime");
        tmp.put("kit/bin/PanelEvent.wdl", "events");
        fs::create_directories(tmp.path() / "kit" / "Projects");
        return tmp.file("kit");
    }

    struct Run {
        int code;
        std::string out, err;
    };
    // Runs program with args (and environment, "NAME=value ..." on Linux) through the shell.
    Run spawn(const std::string& program, const std::vector<std::string>& args, const std::string& environment = {})
    {
#ifdef _WIN32
        static_cast<void>(environment);  // only the Linux tests give one
        std::string line;
#else
        // The user's folders in the scratch folder: a program outside a kit's folder prepares one.
        std::string line = "env HOME=" + clitest::quoted(tmp.file("home")) + " XDG_DATA_HOME="
                         + clitest::quoted(tmp.file("share")) + " " + environment + " ";
#endif
        line += clitest::quoted(program);
        for (const std::string& a : args)
            line += " " + clitest::quoted(a);
        line += " >" + clitest::quoted(tmp.file("out.txt")) + " 2>" + clitest::quoted(tmp.file("err.txt"));
        const int status = std::system(clitest::shellLine(line).c_str());
        Run r{status == -1 ? -1 : clitest::exitCode(status), {}, {}};
        core::readWholeFile(tmp.file("out.txt"), r.out);
        core::readWholeFile(tmp.file("err.txt"), r.err);
        return r;
    }

    ScratchFolder tmp;
};

const std::string kProgram = clitest::installedProgram();
const fs::path kPlugin = fs::path(kProgram).parent_path() / KIT_CLI_FIT_PLUGIN;
const std::string kNotAvailable = std::string("convoria-cli lint: note: ") + cli::kFitCheckNotAvailable + " (its plugin ";

TEST_F(FitPlugin, MeasuresThroughThePluginBesideTheProgram)
{
    ASSERT_TRUE(fs::is_regular_file(kPlugin)) << kPlugin;
    const std::string file = conversation(panel("DejaVu Sans#12"));
    const Run r = spawn(kProgram, {"lint", file, "--program-folder", programFolder()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(file + ":5: line 1 runs "), std::string::npos) << r.out;
}

// The program alone in a folder: no plugin beside it or in the library folder of an installed
// kit; a file of the plugin's name that is no library.
TEST_F(FitPlugin, WithoutItsPluginLintSaysTheFitCheckIsNotAvailable)
{
    const std::string file = conversation(panel("DejaVu Sans#12"));
    const std::string plain = conversation(panel("", "plain.ini"), "plain.dlg");
    const std::string kit = programFolder();
    const fs::path program = tmp.path() / "alone" / "bin" / fs::path(kProgram).filename();
    fs::create_directories(program.parent_path());
    fs::copy_file(kProgram, program);
    const fs::path beside = program.parent_path() / KIT_CLI_FIT_PLUGIN;
    struct Case {
        const char* name;
        std::string plugin;  // bytes of the file beside the program; empty: none
        std::string says;    // what the note says after "(its plugin "
    };
    const std::vector<Case> cases = {
        {"missing", "", ""},
        {"not a library", "not a library at all", beside.u8string() + " cannot be loaded: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.plugin.empty())
            scratch::writeBytes(beside.string(), c.plugin);
        const Run r = spawn(program.string(), {"lint", file, "--program-folder", kit});
        // The other checks still run; the line that is too wide goes unnoticed.
        EXPECT_EQ(r.code, 0) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(kNotAvailable + c.says, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        if (c.plugin.empty()) {
            EXPECT_NE(r.err.find(beside.u8string() + (std::string(KIT_CLI_FIT_PLUGIN_FROM_BIN) == "." ? " is missing)\n" : " nor ")),
                      std::string::npos)
                << r.err;
        }
        // A panel without a text font is not measured: nothing to say.
        EXPECT_EQ(spawn(program.string(), {"lint", plain, "--program-folder", kit}).err, "");
    }
}

// Installed, the plugin lies in the kit's library folder, found relative to the program.
TEST_F(FitPlugin, AnInstalledProgramFindsThePluginInItsLibraryFolder)
{
    if (std::string(KIT_CLI_FIT_PLUGIN_FROM_BIN) == ".")
        GTEST_SKIP() << "installed, the plugin lies beside the program here, as in the program folder (tested above)";
    const fs::path bin = tmp.path() / "usr" / "bin";
    const fs::path program = bin / fs::path(kProgram).filename();
    fs::create_directories(bin);
    fs::copy_file(kProgram, program);
    const fs::path plugin = (bin / KIT_CLI_FIT_PLUGIN_FROM_BIN / KIT_CLI_FIT_PLUGIN).lexically_normal();
    fs::create_directories(plugin.parent_path());
    fs::copy_file(kPlugin, plugin);
    const std::string file = conversation(panel("DejaVu Sans#12"));
    const Run r = spawn(program.string(), {"lint", file, "--program-folder", programFolder()});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(file + ":5: line 1 runs "), std::string::npos) << r.out;
}

#ifdef __linux__

// The dynamic loader's own account of the libraries a run loaded (LD_DEBUG, one file per
// process).
std::string loadedLibraries(const fs::path& folder)
{
    std::string all;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("trace.", 0) != 0)
            continue;
        std::string bytes;
        core::readWholeFile(entry.path().string(), bytes);
        all += bytes;
    }
    return all;
}

TEST_F(FitPlugin, CommandsStartWithoutQtAndOnlyLintWithFontsLoadsIt)
{
    const std::string withFonts = conversation(panel("DejaVu Sans#12", "fonts.ini"), "fonts.dlg");
    const std::string file = conversation(panel(""));
    const std::string kit = programFolder();
    tmp.put("talk.json", R"([{"text": "Root", "imageIndex": 3, "children": [{"text": "Config = x.ini"}]}])");
    struct Case {
        std::vector<std::string> args;
        int code;
        bool qt;
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, false},
        {{"dump", file}, 0, false},
        {{"dump", "--json", file}, 0, false},
        {{"check", file}, 0, false},
        {{"build", tmp.file("talk.json"), tmp.file("built.dlg")}, 0, false},
        {{"lint", file, "--program-folder", kit}, 0, false},
        {{"generate", file, "--name", "p", "--program-folder", kit}, 0, false},
        {{"lint", withFonts, "--program-folder", kit}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const fs::path traces = tmp.path() / ("traces-" + std::to_string(&c - cases.data()));
        fs::create_directories(traces);
        const Run r = spawn(kProgram, c.args, "LD_DEBUG=libs LD_DEBUG_OUTPUT=" + clitest::quoted((traces / "trace").string()));
        EXPECT_EQ(r.code, c.code) << r.err;
        const std::string loaded = loadedLibraries(traces);
        ASSERT_NE(loaded.find("libc.so"), std::string::npos) << "no trace of the loader";
        EXPECT_EQ(loaded.find("libQt6") != std::string::npos, c.qt);
        EXPECT_EQ(loaded.find(KIT_CLI_FIT_PLUGIN) != std::string::npos, c.qt);
    }
}

// inotify's events of one file: how often it was opened.
class OpenCounter {
public:
    explicit OpenCounter(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watching_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }
    ~OpenCounter()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return watching_; }
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return opens_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens_;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_;
    bool watching_ = false;
    int opens_ = 0;
};

TEST_F(FitPlugin, LintReadsThePanelConfigOnce)
{
    const std::string kit = programFolder();
    for (const std::string font : {"DejaVu Sans#12", ""}) {
        SCOPED_TRACE(font);
        const std::string ini = panel(font);
        const std::string file = conversation(ini);
        OpenCounter counter(ini);
        ASSERT_TRUE(counter.watching());
        const clitest::Result r = clitest::runCli({"lint", file, "--program-folder", kit});
        // With a font the measure found the line too wide, so both the checks and the measure
        // had the PanelConfig's entries.
        EXPECT_EQ(r.code, font.empty() ? 0 : 3) << r.err;
        EXPECT_EQ(r.out.find(":5: line 1 runs ") != std::string::npos, !font.empty()) << r.out;
        EXPECT_EQ(counter.opens(), 1);
    }
}

#endif // __linux__

#endif // KIT_CLI_FIT_CHECK

} // namespace
