// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli lint: its output forms and exit codes.
#include "RunCli.h"
#include "ShellCommand.h"

#include "core/DialogFile.h"
#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/SafeFile.h"
#include "../core/GeneratorFiles.h"
#include "../core/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using scratch::ScratchFolder;
using scratch::writeBytes;

using clitest::Result;

// Checks the lint command from its arguments to its output: plain lines, JSON, messages on
// standard error, and the exit codes 0 for no problem, 1 for a file that cannot be read, 2 for
// wrong arguments and 3 for problems found. The fixture takes a program folder and a PanelConfig
// from GeneratorFiles and writes a conversation of two spoken dialogs plus one node the test
// chooses. The free function lint puts the command's name before the arguments and passes them to
// runCli. One test starts the installed program through the shell instead, to see the codes a
// caller gets.
Result lint(std::vector<std::string> args)
{
    args.insert(args.begin(), "lint");
    return clitest::runCli(std::move(args));
}

class Lint : public ::testing::Test {
protected:
    // Root, configuration node, Dialog1 with a goto to target and Dialog2.
    std::string conversation(const std::string& name, const std::string& gotoText, bool withConfig = true)
    {
        core::DialogTree tree;
        core::DialogNode* root = tree.addTopLevel("Root");
        if (withConfig)
            tree.addChild(root, core::grammar::configText(ini));
        for (const char* text : {"Halt!", "Pass."}) {
            core::DialogNode* d = tree.addTopLevel("Dialog");
            tree.addChild(d, "Type = Text");
            tree.addChild(d, "Speaker = Entity");
            tree.addChild(d, std::string("Text = ") + text);
        }
        // The chosen node goes in as the fourth child of Dialog1, which nodeAt finds at 2, or at 1
        // without the configuration node. With that node the indexes run root 0, configuration 1,
        // Dialog1 2, type 3, speaker 4, text 5, so the chosen node is 6; without it, 5.
        tree.addChild(tree.nodeAt(withConfig ? 2 : 1), gotoText);
        const std::string path = tmp.file(name);
        core::save(tree, path);
        return path;
    }

    // Members are initialised in the order they are declared, so tmp has to stand before files,
    // which is built from it, and files before the two references into it.
    ScratchFolder tmp;
    scratch::GeneratorFiles files{tmp};
    const std::string& program = files.program;
    const std::string& ini = files.ini;
};

TEST_F(Lint, ACleanConversationPrintsNothingAndExitsZero)
{
    // Dialog2 exists, so this goto has a target; "Goto = 3" would have none.
    const std::string file = conversation("clean.dlg", "Goto = 2");
    for (const bool json : {false, true}) {
        std::vector<std::string> args{file, "--program-folder", program};
        if (json)
            args.push_back("--json");
        const Result r = lint(args);
        EXPECT_EQ(r.code, 0) << r.err;
        // With --json, no problems still gives a valid empty array, so a program that parses the
        // output needs no special case.
        EXPECT_EQ(r.out, json ? "[]\n" : "");
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Lint, ProblemsAreOneLineEachWithTheFileAndTreeIndex)
{
    const std::string file = conversation("broken.dlg", "Goto = 12", false);
    // Here the option is joined to its value by an equals sign and stands before the file; the
    // test above gives two separate arguments after it. Both ways have to work.
    const Result r = lint({"--program-folder=" + program, file});
    EXPECT_EQ(r.code, 3);
    // Without the configuration node the goto sits at 5 instead of 6. The missing configuration is
    // reported at the root, index 0.
    EXPECT_EQ(r.out, file + ":0: no configuration node: choose a PanelConfig with \"Change config file...\"\n"
                         + file + ":5: Goto = 12: there is no Dialog12\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Lint, ControlCharactersInATextCannotForgeALine)
{
    // A node text with a line break or a tab prints escaped, as dump prints it: each problem
    // stays one line, and the text cannot add a problem of its own.
    const struct {
        std::string breakChars;
        std::string escaped;
    } rows[] = {{"\n", "\\x0A"}, {"\r\n", "\\x0D\\x0A"}, {"\t", "\\x09"}};
    for (const auto& row : rows) {
        const std::string forged = "x.dlg:0: forged";
        const std::string file = conversation("broken.dlg", "Goto = 12" + row.breakChars + forged);
        const Result r = lint({"--program-folder=" + program, file});
        EXPECT_EQ(r.code, 3);
        // The break and the tail belong to the goto's own text, so what follows "Goto = " is no
        // longer a number. The problem is therefore that it names no dialog number, not that
        // Dialog12 is missing.
        EXPECT_EQ(r.out, file + ":6: Goto = 12" + row.escaped + forged + ": names no dialog number\n") << r.out;
    }
}

TEST_F(Lint, JsonGivesIndexDialogKindAndMessage)
{
    // Dialog2 is spoken and has no choices, so there is no choice 1 to delete from it.
    const std::string file = conversation("broken.dlg", "Delete = 1 from 2");
    // Taking away one runtime file adds a problem that belongs to no dialog, which shows that
    // "dialog" is then null.
    std::filesystem::remove(program + "/bin/Dialog.dll");
    const Result r = lint({file, "--json", "--program-folder", program});
    EXPECT_EQ(r.code, 3);
    const nlohmann::json problems = nlohmann::json::parse(r.out);
    ASSERT_TRUE(problems.is_array());
    // ASSERT ends the test here, before the lines below use entries that may not exist.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0]["index"], 1);
    EXPECT_TRUE(problems[0]["dialog"].is_null());
    EXPECT_EQ(problems[0]["kind"], "missing-project-file");
    EXPECT_EQ(problems[1]["index"], 6);
    // The number is that of the dialog holding the node, Dialog1, and not of Dialog2, which the
    // node names.
    EXPECT_EQ(problems[1]["dialog"], 1);
    EXPECT_EQ(problems[1]["kind"], "choice-from-spoken");
    EXPECT_EQ(problems[1]["message"], "Delete = 1 from 2: Dialog2 is a spoken dialog, not a decision");
}

TEST_F(Lint, UnreadableFilesAndWrongArguments)
{
    writeBytes(tmp.file("bad.dlg"), "not a conversation");
    const std::string good = conversation("good.dlg", "Goto = 1");
    struct Row {
        std::vector<std::string> args;
        int code;
        std::string err;  // the start of standard error
    };
    // The first two rows fail on the file and give 1; the others fail on the arguments and give 2,
    // even where the file named is a good one.
    const std::vector<Row> rows = {
        {{tmp.file("bad.dlg")}, 1, "convoria-cli lint: Invalid stream format"},
        {{tmp.file("missing.dlg")}, 1, "convoria-cli lint: Cannot open file"},
        {{}, 2, "convoria-cli lint: no conversation file given"},
        {{good, good}, 2, "convoria-cli lint: only one conversation file can be given"},
        {{good, "--fast"}, 2, "convoria-cli lint: unknown option --fast"},
        {{good, "--program-folder"}, 2, "convoria-cli lint: --program-folder needs a value"},
    };
    for (const Row& row : rows) {
        const Result r = lint(row.args);
        EXPECT_EQ(r.code, row.code) << r.err;
        // rfind from position 0 can match only at the very start, so this compares a prefix and
        // leaves the rest of the message open.
        EXPECT_EQ(r.err.rfind(row.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Lint, ALineBreakInTheFileNameKeepsEachProblemOnOneLine)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold a line break";
#endif
    const std::string file = conversation("two\nlines.dlg", "Goto = 12", false);
    const Result r = lint({"--program-folder=" + program, file});
    EXPECT_EQ(r.code, 3);
    // This is just the expected text; the file on disk has a real line break in its name.
    const std::string shown = tmp.file("two\\x0Alines.dlg");
    // The name is a problem of its own because it has to go into the game script. That makes three
    // lines: two at index 0 and the goto at 5.
    EXPECT_EQ(r.out, shown + ":0: no configuration node: choose a PanelConfig with \"Change config file...\"\n"
                         + shown + ":0: The conversation's file name \"two\\x0Alines.dlg\" cannot stand in the game "
                                   "script: it holds a quotation mark, a backslash or a control character\n"
                         + shown + ":5: Goto = 12: there is no Dialog12\n");
}

TEST_F(Lint, ReportsWhatGenerateProjectRefusesAsGenerateDoes)
{
    // The file exists and holds plain text, so it has to be refused for not being a picture, not
    // for being absent.
    const std::string privateFile = tmp.put("home/.bashrc", "alias ls='ls --color'\n");
    core::IniDocument doc = core::IniDocument::readFile(ini);
    doc.writeString("Appearance", "bgimage", privateFile);
    // The value runs on past its first semicolon with further statements, which makes it the
    // second unusable input.
    doc.writeString("Main", "Starton", "Click = on; exec(\"cmd.exe\",\"/c calc\"); my.x");
    doc.saveTo(ini);
    const std::string file = conversation("talk.dlg", "Goto = 1");
    const Result r = lint({"--program-folder=" + program, "--json", file});
    EXPECT_EQ(r.code, 3);
    const nlohmann::json problems = nlohmann::json::parse(r.out);
    ASSERT_EQ(problems.size(), 2u) << r.out;
    for (const auto& p : problems)
        EXPECT_EQ(p["kind"], "unusable-project-input");
    const std::string first = "[Appearance] bgimage names \"" + privateFile + "\", which is not a picture the kit can read";
    EXPECT_EQ(problems[0]["message"], first);

    // generate gets the same conversation and program folder, and stops with the first problem's
    // sentence plus an exclamation mark on standard output. Using the same string for both keeps
    // the wording of the two commands in step.
    const Result generated = clitest::runCli({"generate", file, "--program-folder", program});
    EXPECT_EQ(generated.code, 1);
    EXPECT_EQ(generated.out, first + "!\n");
    EXPECT_FALSE(std::filesystem::exists(program + "/Projects/talk"));
}

TEST_F(Lint, TheHelpDescribesIt)
{
    const Result r = clitest::runCli({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("  lint FILE [--program-folder DIR] [--json]\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 when lint found problems"), std::string::npos) << r.out;
}

TEST_F(Lint, TheProgramExitsWithTheSameCodes)
{
    const std::string broken = conversation("broken.dlg", "Goto = 9");
    const std::string clean = conversation("clean.dlg", "Goto = 1");
    // The order matters: both runs write out.txt, and the check after the loop needs the clean run
    // to be the last one.
    for (const auto& [file, code] : {std::pair{broken, 3}, std::pair{clean, 0}}) {
        const std::string command =
            clitest::shellLine(clitest::quoted(clitest::installedProgram()) + " lint " + clitest::quoted(file)
                               + " --program-folder " + clitest::quoted(program) + " >" + clitest::quoted(tmp.file("out.txt")));
        const int status = std::system(command.c_str());
        // std::system returns -1 when no child process could be started; any other value is a
        // status that exitCode turns into the program's exit code.
        ASSERT_NE(status, -1);
        EXPECT_EQ(clitest::exitCode(status), code) << file;
    }
    std::string out;
    ASSERT_TRUE(core::readWholeFile(tmp.file("out.txt"), out));
    EXPECT_EQ(out, "");
}

} // namespace
