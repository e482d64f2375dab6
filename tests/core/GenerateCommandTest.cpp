// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/GenerateCommand.h"

#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/IniFile.h"
#include "PlatformText.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;
using scratch::readBytes;
using scratch::ScratchFolder;
using scratch::writeBytes;

namespace {

// Runs the generate command in-process through cli::runGenerate and checks its exit code, the text
// on both streams and the files it leaves. SetUp gives each test a fresh scratch folder: a program
// folder with an empty Projects, and a dialog file whose Config line leads to an ini file naming
// the pictures. The tests here expect 0 for a created project or the help, 1 for a run that ends
// early or fails, and 2 for wrong arguments.
class GenerateCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = tmp.file("kit");
        fs::create_directories(program + "/Projects");
        writeBytes(program + "/bin/Dialog.dll", "dll");
        writeBytes(program + "/bin/PanelEvent.wdl", "wdl");
        const std::string src = tmp.file("src") + "/";
        core::IniDocument ini;
        for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
            // The key is part of the content, so no two pictures hold the same bytes.
            writeBytes(src + key + ".bmp", std::string("BM") + key);
            ini.writeString("Appearance", key, src + key + ".bmp");
        }
        ini.writeString("Main", "Starton", "Scan");
        ini.saveTo(src + "panel.ini");
        core::DialogTree tree;
        tree.addChild(tree.addTopLevel("Root"), "Config = " + src + "panel.ini");
        dlg = tmp.file("talk.dlg");
        core::save(tree, dlg);
    }

    // Clears both streams first, so checks after a call see the text of that call alone, even when
    // a test runs the command several times.
    int run(const std::vector<std::string>& args, const std::string& defaultFolder = {})
    {
        out.str({});
        err.str({});
        return cli::runGenerate(args, out, err, defaultFolder);
    }

    ScratchFolder tmp;
    std::string program;
    std::string dlg;
    std::ostringstream out;
    std::ostringstream err;
};

// No name is given, so the project is called after the dialog file: talk.dlg becomes
// Projects/talk. The enable line carries the Starton value "Scan" from the ini file, which shows
// that the Config path was followed.
TEST_F(GenerateCommand, CreatesTheProjectUnderTheProposedName)
{
    EXPECT_EQ(run({dlg, "--program-folder", program}), 0);
    EXPECT_EQ(out.str(), "Project folder created successfully!\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(readBytes(program + "/Projects/talk/talk.dlg"), readBytes(dlg));
    EXPECT_NE(readBytes(program + "/Projects/talk/WDLAction.wdl").find("  my.enable_Scan = on;\r\n"), std::string::npos);
}

// Takes both spellings of the option, with the name before and after the dialog file. The program
// folder comes from the default argument.
TEST_F(GenerateCommand, NameAndDefaultProgramFolder)
{
    EXPECT_EQ(run({"--name=first", dlg}, program), 0);
    EXPECT_TRUE(fs::is_regular_file(program + "/Projects/first/WDLAction.wdl"));
    EXPECT_EQ(run({dlg, "--name", "second"}, program), 0);
    EXPECT_TRUE(fs::is_regular_file(program + "/Projects/second/WDLAction.wdl"));
}

// Such a run explains itself on the output stream but still returns 1.
TEST_F(GenerateCommand, RunThatEndsEarlyFails)
{
    ASSERT_EQ(run({dlg, "--program-folder", program}), 0);
    EXPECT_EQ(run({dlg, "--program-folder", program}), 1);
    EXPECT_EQ(out.str(), "A project called talk already exists!\n");

    fs::remove(program + "/bin/Dialog.dll");
    EXPECT_EQ(run({dlg, "--name", "other", "--program-folder", program}), 1);
    EXPECT_EQ(out.str(), platform::joined({program, "bin", "Dialog.dll"}) + " does not exist!\n");
}

TEST_F(GenerateCommand, FailuresGoToTheErrorStream)
{
    EXPECT_EQ(run({tmp.file("missing.dlg")}, program), 1);
    EXPECT_NE(err.str().find("Cannot open file"), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "");

    // Without Projects the run fails instead of creating the folder itself.
    fs::remove_all(program + "/Projects");
    EXPECT_EQ(run({dlg}, program), 1);
    EXPECT_NE(err.str().find("The folder \"" + platform::joined({program, "Projects"}) + "\" does not exist."),
              std::string::npos)
        << err.str();
    EXPECT_EQ(out.str(), "");
}

TEST_F(GenerateCommand, ANameThatIsNoFolderNameEndsTheRun)
{
    EXPECT_EQ(run({dlg, "--name", "../outside"}, program), 1);
    EXPECT_EQ(out.str(), "The project name \"../outside\" cannot be a folder name!\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_FALSE(fs::exists(tmp.file("outside")));
    EXPECT_TRUE(fs::is_empty(program + "/Projects"));
}

// A usable default folder is passed, so the arguments alone cause the 2.
TEST_F(GenerateCommand, WrongArgumentsShowTheUsage)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"--name"}, {dlg, "--bogus"}, {dlg, dlg}, {dlg, "--program-folder"}}) {
        EXPECT_EQ(run(args, program), 2);
        EXPECT_NE(err.str().find("usage: convoria-cli generate"), std::string::npos);
    }
    // Requested help goes to the output stream with code 0, while the usage shown for wrong
    // arguments goes to the error stream.
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.str().find("usage:"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(program + "/Projects"));
}

} // namespace
