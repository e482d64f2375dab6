/*
 * Tests the commands build, dump, check and generate from the outside, by exit code, printed text
 * and the files they leave. Most tests call runCli, which runs the command line within the test
 * process; the last two start the built program through a shell, so that its real exit code and
 * its search for data folders are covered too. The fixture gives each test an empty folder, and
 * inputs are written there before a command reads them. Exit code 1 stands for bad input and 2 for
 * a wrong command line.
 */
#include "cli/Cli.h"
#include "RunCli.h"
#include "ShellCommand.h"

#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/IniFile.h"
#include "core/KitFolder.h"
#include "core/SafeFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using clitest::exitCode;
using clitest::installedProgram;
using clitest::quoted;
using clitest::Result;
using clitest::runCli;
using clitest::shellLine;
#ifdef _WIN32
using clitest::ScopedVariable;
#endif

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name is part of the folder's name, so tests of this fixture can run side by
        // side. Removing the folder first clears what an interrupted run left behind.
        dir = fs::temp_directory_path() / ("kit-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) { return (dir / name).string(); }
    // Binary mode keeps the bytes as given, without line end conversion on Windows. The temporary
    // stream closes at the end of the statement, so the file is complete before a command opens
    // it.
    void write(const std::string& name, const std::string& text) { std::ofstream(file(name), std::ios::binary) << text; }
    fs::path dir;
};

const char* const kJson = R"([
  {"text": "Root", "imageIndex": 3, "children": [{"text": "Config = C:\\panel.ini"}]},
  {"text": "Dialog9", "imageIndex": 2, "children": [
    {"text": "Choice = 1", "children": [
      {"text": "Text = Yes"},
      {"text": "Dialog4", "imageIndex": 1, "children": [
        {"text": "Type = Text"}, {"text": "Speaker = Entity"}, {"text": "Text = Gr\u00fc\u00dfe"}]}]}]},
  {"text": "Disco", "data": 7}
])";

} // namespace

TEST_F(CliTest, BuildThenDumpRenumbersLikeALoad)
{
    write("in.json", kJson);
    Result r = runCli({"build", file("in.json"), file("out.dlg")});
    ASSERT_EQ(r.code, 0) << r.err;
    // Dialog9 comes out as Dialog1 and the nested Dialog4 as Dialog2, numbered in tree order. The
    // plain dump shows only texts, two spaces deeper per level, so the image indexes and the data
    // value 7 do not appear.
    r = runCli({"dump", file("out.dlg")});
    EXPECT_EQ(r.code, 0);
    // "Disco" is the last node created, so no renumbering has seen it yet.
    EXPECT_EQ(r.out, "Root\n  Config = C:\\panel.ini\nDialog1\n  Choice = 1\n    Text = Yes\n    Dialog2\n"
                     "      Type = Text\n      Speaker = Entity\n      Text = Grüße\nDisco\n");
}

TEST_F(CliTest, JsonDumpRoundTripsThroughBuild)
{
    write("in.json", kJson);
    ASSERT_EQ(runCli({"build", file("in.json"), file("a.dlg")}).code, 0);
    Result dumped = runCli({"dump", "--json", file("a.dlg")});
    ASSERT_EQ(dumped.code, 0);
    // The input gave Root only a text, an image index and children. The other fields show the
    // defaults that build fills in: 0 for selectedIndex and data, -1 for stateIndex and
    // overlayIndex.
    EXPECT_NE(dumped.out.find("\"text\": \"Root\",\n    \"imageIndex\": 3,\n    \"selectedIndex\": 0,\n"
                              "    \"stateIndex\": -1,\n    \"overlayIndex\": -1,\n    \"data\": 0,\n    \"children\": ["),
              std::string::npos)
        << dumped.out;
    write("back.json", dumped.out);
    ASSERT_EQ(runCli({"build", file("back.json"), file("b.dlg")}).code, 0);
    std::string a, b;
    ASSERT_TRUE(core::readWholeFile(file("a.dlg"), a));
    ASSERT_TRUE(core::readWholeFile(file("b.dlg"), b));
    // Equal bytes show that the JSON form loses nothing the file stores, including what the plain
    // dump leaves out, such as the 7 on "Disco".
    EXPECT_EQ(a, b);
}

TEST_F(CliTest, CheckReportsTheReadError)
{
    write("in.json", kJson);
    ASSERT_EQ(runCli({"build", file("in.json"), file("ok.dlg")}).code, 0);
    EXPECT_EQ(runCli({"check", file("ok.dlg")}).code, 0);

    std::string bytes;
    ASSERT_TRUE(core::readWholeFile(file("ok.dlg"), bytes));
    // Cutting the end leaves the start of the file intact, so reading gets as far as the tree's
    // items before it runs out of data. The file must be longer than 40 bytes, or the unsigned
    // subtraction would wrap round and nothing would be cut.
    write("cut.dlg", bytes.substr(0, bytes.size() - 40));
    Result r = runCli({"check", file("cut.dlg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "convoria-cli: Error reading TreeView1.Items.Data: Stream read error\n");
    // Here the first bytes are already wrong, so the error is about the format and not about the
    // items.
    write("bad.dlg", "TPF1");
    EXPECT_EQ(runCli({"check", file("bad.dlg")}).err, "convoria-cli: Invalid stream format\n");
}

TEST_F(CliTest, UsageAndInputErrors)
{
    // One command line with the exit code and the start of the message it must give. Only the
    // start is compared, so whatever follows it may vary.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errStart;
    };
    write("notarray.json", R"({"text": "Root"})");
    write("notext.json", R"([{"imageIndex": 3}])");
    write("badint.json", R"([{"text": "Root", "imageIndex": "3"}])");
    // 3000000000 is a valid JSON integer but larger than 2147483647, the most a signed 32-bit
    // field can hold.
    write("range.json", R"([{"text": "Root", "stateIndex": 3000000000}])");
    write("broken.json", R"([{"text": )");
    // The cases with code 2 fail on the command line alone, so their file names need not exist.
    // Those with code 1 get past it and fail on the file; "[0]" in a message is the position of
    // the faulty node in the array.
    const Case cases[] = {
        {{}, 2, "convoria-cli: no command given"},
        {{"frobnicate"}, 2, "convoria-cli: unknown command 'frobnicate'"},
        {{"dump"}, 2, "convoria-cli: dump needs exactly one FILE"},
        {{"dump", "--xml", "a"}, 2, "convoria-cli: dump: unknown option '--xml'"},
        {{"build", "only-one"}, 2, "convoria-cli: build needs IN.json and OUT.dlg"},
        {{"dump", file("missing.dlg")}, 1, "convoria-cli: Cannot open file"},
        {{"build", file("notarray.json"), file("x.dlg")}, 1, "convoria-cli: the JSON must be an array of nodes"},
        {{"build", file("notext.json"), file("x.dlg")}, 1, "convoria-cli: [0].text must be a string"},
        {{"build", file("badint.json"), file("x.dlg")}, 1, "convoria-cli: [0].imageIndex must be an integer"},
        {{"build", file("range.json"), file("x.dlg")}, 1, "convoria-cli: [0].stateIndex is out of range"},
        {{"build", file("broken.json"), file("x.dlg")}, 1, "convoria-cli: " + file("broken.json") + ": invalid JSON"},
    };
    for (const Case& c : cases) {
        Result r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.errStart;
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
    }
    // All the failing builds above share this output name, so one check covers them together.
    EXPECT_FALSE(fs::exists(file("x.dlg")));
    Result help = runCli({"--help"});
    EXPECT_EQ(help.code, 0);
    for (const char* word : {"dump FILE", "dump --json FILE", "build IN.json OUT.dlg", "check FILE", "generate FILE.dlg"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

TEST_F(CliTest, TheInstalledProgramExitsWithItsCode)
{
    write("bad.dlg", "nope");
    const std::string program = installedProgram();
    // Only the error output is redirected, into a file the test can read back. shellLine has to
    // wrap the finished line, with every quoted part already in it.
    const std::string command =
        shellLine(quoted(program) + " check " + quoted(file("bad.dlg")) + " 2>" + quoted(file("err.txt")));
    const int status = std::system(command.c_str());
    // -1 means that no shell could be started, which says nothing about the program.
    ASSERT_NE(status, -1);
    // The raw status is not the exit code everywhere: on Linux an exit with 1 comes back as 256,
    // and exitCode turns it into 1.
    EXPECT_EQ(exitCode(status), 1);
    std::string err;
    ASSERT_TRUE(core::readWholeFile(file("err.txt"), err));
    EXPECT_EQ(err, "convoria-cli: Invalid stream format\n");
}

// Installed, the program finds its data in <prefix>/share/convoria and keeps what it makes in the
// user's data folder, which its first run fills from there.
TEST_F(CliTest, InstalledProgramGeneratesIntoTheUserDataFolder)
{
    const fs::path bin = dir / "usr" / "bin";
    // Built from the same relative path that the core library supplies, so the test's layout
    // follows it if it changes.
    const fs::path data = bin / core::installedDataRelative();
    const fs::path program = bin / fs::path(KIT_CLI_PATH).filename();
    fs::create_directories(bin);
    // The program is copied so that it runs from a bin folder with the prepared data beside it,
    // away from the build folder.
    fs::copy_file(KIT_CLI_PATH, program);
    fs::create_directories(data / "Fonts");
    fs::create_directories(data / "Projects");
    fs::create_directories(data / "bin");
    // Short texts stand in for the real files; the word "runtime" is looked for again in the
    // finished project.
    std::ofstream(data / "bin" / "Dialog.dll") << "runtime";
    std::ofstream(data / "bin" / "PanelEvent.wdl") << "events";

    core::IniDocument ini;
    // Each picture file holds just its key's name and no image; the run below has to succeed with
    // that.
    for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
        write(std::string(key) + ".bmp", key);
        ini.writeString("Appearance", key, file(std::string(key) + ".bmp"));
    }
    ini.saveTo(file("panel.ini"));
    core::DialogTree tree;
    tree.addChild(tree.addTopLevel("Root"), "Config = " + file("panel.ini"));
    core::save(tree, file("talk.dlg"));

#ifdef _WIN32
    // The user's data folder is %APPDATA%\Convoria (names compare without regard to case); the
    // program inherits the variable.
    const ScopedVariable appData("APPDATA", file("share"));
    const std::string environment;
#else
    // env sets both variables for this one command only. They point to different folders, so the
    // result shows which of them was used.
    const std::string environment = "env HOME=" + quoted(file("home")) + " XDG_DATA_HOME=" + quoted(file("share")) + " ";
#endif
    // Both outputs go to one file, in this order: 2>&1 must come after the redirection of standard
    // output to have that effect.
    const std::string command = shellLine(environment + quoted(program.string()) + " generate " + quoted(file("talk.dlg"))
                                          + " --name p >" + quoted(file("out.txt")) + " 2>&1");
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    std::string out;
    // Read before the exit code is checked, so that a failure can show what the program printed.
    core::readWholeFile(file("out.txt"), out);
    ASSERT_EQ(exitCode(status), 0) << out;
    EXPECT_EQ(out, "Project folder created successfully!\n");

    // The last part, p, comes from --name.
    const fs::path project = dir / "share" / "convoria" / "Projects" / "p";
    std::string runtime;
    EXPECT_TRUE(core::readWholeFile((project / "Dialog.dll").string(), runtime));
    EXPECT_EQ(runtime, "runtime");
    // No step above made this file, so the generate command did.
    EXPECT_TRUE(fs::is_regular_file(project / "WDLAction.wdl"));
    // Shows that the first run copied the installed bin folder into the user's data folder.
    EXPECT_TRUE(fs::is_regular_file(dir / "share" / "convoria" / "bin" / "PanelEvent.wdl"));
    EXPECT_TRUE(fs::is_directory(dir / "share" / "convoria" / "Fonts"));
    EXPECT_TRUE(fs::is_empty(data / "Projects")) << "the installed data stays as it was";
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(dir / "home")) << "XDG_DATA_HOME decides, not HOME";
#endif
}
