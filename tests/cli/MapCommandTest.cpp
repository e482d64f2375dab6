// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli map: DOT from the program itself (read back by Graphviz when it is installed),
// SVG and PNG through the plugin, and what it says without the plugin.
#include "RunCli.h"
#include "ShellCommand.h"

#include "core/DialogFile.h"
#include "core/SafeFile.h"
#include "../core/ConversationOutline.h"
#include "../core/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using scratch::ScratchFolder;

// Checks the map command, which draws a conversation as a graph in DOT, SVG or PNG. SetUp runs
// before each test and writes talk.dlg, a conversation with a decision, a goto back, a delete and
// a goto to a dialog that does not exist. Tests either call runCli or use program(), which starts
// the installed program in a shell with its standard error sent to err.txt; read() then fetches
// that file or the picture written. Each program() call overwrites err.txt, so it has to be read
// before the next call.
class MapCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dialogs are numbered in the order written: 1 is the greeting, 2 the decision, 3 and 4
        // the replies under its choices, and 5 the player's line. The DOT names them b0 to b4, one
        // less than the dialog's number.
        const core::DialogTree tree = kittest::conversation(
            "E: Good \"evening\"\n?\n  1: Across\n    E: Forty coins\n  2: Never mind\n    E: Suit yourself\n"
            "      Goto = 1\nP: Here\n  Delete = 1 from 2\n  Goto = 12");
        file = tmp.file("talk.dlg");
        core::save(tree, file);
    }

    // Runs the built program; its exit code.
    int program(const std::string& arguments)
    {
        const std::string line = clitest::shellLine(clitest::quoted(clitest::installedProgram()) + " map "
                                                    + clitest::quoted(file) + " " + arguments + " 2>"
                                                    + clitest::quoted(tmp.file("err.txt")));
        const int status = std::system(line.c_str());
        // EXPECT is used because ASSERT leaves with a bare return, which does not compile in a
        // method that returns a value. read() below has the same limit.
        EXPECT_NE(status, -1);
        return clitest::exitCode(status);
    }

    std::string read(const std::string& name)
    {
        std::string bytes;
        EXPECT_TRUE(core::readWholeFile(tmp.file(name), bytes)) << name;
        return bytes;
    }

    ScratchFolder tmp;
    std::string file;
};

TEST_F(MapCommand, DotGoesToStandardOutputOrAFile)
{
    const clitest::Result r = clitest::runCli({"map", file});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("digraph conversation {", 0), 0u);
    // The quotation marks of the text need a backslash in DOT, or they would end the label early.
    EXPECT_NE(r.out.find("b0 [label=\"Dialog1\\nEntity: Good \\\"evening\\\"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("b1 [label=\"Dialog2\\ndecision\", shape=hexagon"), std::string::npos);
    EXPECT_NE(r.out.find("label=\"1: Across\""), std::string::npos);
    EXPECT_NE(r.out.find("b3 -> b0 [color=\"#7b3fbf\""), std::string::npos);  // the goto back
    // "Delete = 1 from 2" stands in Dialog5, so its dashed edge runs from b4 to the decision b1.
    EXPECT_NE(r.out.find("b4 -> b1 [color=\"#c0392b\", style=dashed"), std::string::npos);
    // A goto without a target does not stop the map: the exit code is still 0, and a label names
    // the absent dialog.
    EXPECT_NE(r.out.find("label=\"no Dialog 12\""), std::string::npos) << r.out;

    const clitest::Result toFile = clitest::runCli({"map", file, "--format", "dot", "-o", tmp.file("talk.gv")});
    ASSERT_EQ(toFile.code, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    // The file has to hold the same bytes as standard output did, which also shows that a plain
    // map without options gives DOT.
    EXPECT_EQ(read("talk.gv"), r.out);
}

TEST_F(MapCommand, GraphvizReadsTheDot)
{
    // dot -V prints its version on standard error, which goes to a file to keep the test's output
    // quiet. A status other than 0 is taken to mean that Graphviz is absent.
    if (std::system(clitest::shellLine("dot -V 2>" + clitest::quoted(tmp.file("v.txt"))).c_str()) != 0)
        GTEST_SKIP() << "Graphviz is not installed";
    ASSERT_EQ(clitest::runCli({"map", file, "-o", tmp.file("talk.dot")}).code, 0);
    const std::string line = clitest::shellLine("dot -Tsvg " + clitest::quoted(tmp.file("talk.dot")) + " -o "
                                                + clitest::quoted(tmp.file("laid-out.svg")));
    ASSERT_EQ(clitest::exitCode(std::system(line.c_str())), 0);
    const std::string svg = read("laid-out.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    // A dialog's label in the SVG shows that Graphviz parsed the nodes and did not just write an
    // empty picture.
    EXPECT_NE(svg.find("Dialog2"), std::string::npos);
}

TEST_F(MapCommand, PicturesThroughThePlugin)
{
    // There is no --format here, so the ending of talk.png selects PNG.
    ASSERT_EQ(program("-o " + clitest::quoted(tmp.file("talk.png"))), 0) << read("err.txt");
    const std::string png = read("talk.png");
    // The size comes first because substr throws when its start lies past the end. In a PNG file
    // the three letters follow one leading byte, hence position 1.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(read("err.txt"), "");
#if KIT_MAP_SVG
    // The ending .pic names no format, so --format has to decide.
    ASSERT_EQ(program("--format svg -o " + clitest::quoted(tmp.file("talk.pic"))), 0) << read("err.txt");
    const std::string svg = read("talk.pic");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("Dialog2"), std::string::npos);
    EXPECT_NE(svg.find("Forty coins"), std::string::npos);
    EXPECT_NE(svg.find("End"), std::string::npos);
#endif
}

TEST_F(MapCommand, WithoutThePluginItSaysWhatIsMissing)
{
    const std::filesystem::path alone = std::filesystem::path(tmp.file("alone"));
    std::filesystem::create_directories(alone);
    // A copy in a folder of its own has no plugin beside it, while the installed program stays as
    // it is for the other tests.
    const std::filesystem::path copy = alone / std::filesystem::path(clitest::installedProgram()).filename();
    std::filesystem::copy_file(clitest::installedProgram(), copy);
    // program() would start the installed program, so the command line for the copy is put
    // together here.
    const std::string line = clitest::shellLine(clitest::quoted(copy.string()) + " map " + clitest::quoted(file)
                                                + " --format png -o " + clitest::quoted(tmp.file("none.png")) + " 2>"
                                                + clitest::quoted(tmp.file("err.txt")));
    EXPECT_EQ(clitest::exitCode(std::system(line.c_str())), 1);
    const std::string err = read("err.txt");
    EXPECT_NE(err.find("convoria-cli: map: PNG pictures are not available in this build of convoria-cli (its plugin "),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("is missing"), std::string::npos) << err;
    // A run that fails must not leave an empty or partial picture behind.
    EXPECT_FALSE(core::fileExists(tmp.file("none.png")));
    // DOT needs no plugin.
    const std::string dot = clitest::shellLine(clitest::quoted(copy.string()) + " map " + clitest::quoted(file) + " >"
                                               + clitest::quoted(tmp.file("out.dot")));
    EXPECT_EQ(clitest::exitCode(std::system(dot.c_str())), 0);
    EXPECT_EQ(read("out.dot").rfind("digraph", 0), 0u);
}

TEST_F(MapCommand, WrongArguments)
{
    // Nothing here writes a.dlg. The mistakes have to be found before the file is opened, or the
    // exit code would be 1, as for the missing file below, and not 2.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"map"}, "map needs exactly one FILE"},
        {{"map", "a.dlg", "b.dlg"}, "map needs exactly one FILE"},
        {{"map", "a.dlg", "--format", "jpg"}, "map: unknown format 'jpg' (svg, png or dot)"},
        {{"map", "a.dlg", "-o"}, "map: -o needs a value"},
        {{"map", "a.dlg", "--colour"}, "map: unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        const clitest::Result r = clitest::runCli(c.args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, "convoria-cli: " + c.message + "\nTry 'convoria-cli --help'.\n");
    }
    const clitest::Result missing = clitest::runCli({"map", tmp.file("nothing.dlg")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos) << missing.err;
    EXPECT_NE(clitest::runCli({"--help"}).out.find("  map FILE [--format svg|png|dot] [-o OUT]\n"), std::string::npos);
}

} // namespace

// A made-up file of dialogs nested 100,000 deep: every format says why there is no map and
// writes nothing, where laying it out would overflow the stack.
TEST_F(MapCommand, TooDeepANestingIsRefused)
{
    core::DialogTree tree;
    core::DialogNode* parent = nullptr;
    // Each node goes under the one added before it, so the tree is a single chain with one level
    // for each of the 100000 steps.
    for (int i = 1; i <= 100000; ++i)
        parent = tree.addChild(parent, "Dialog" + std::to_string(i));
    // This replaces the conversation from SetUp, because program() maps whatever stands at the
    // path in file.
    core::save(tree, file);
    for (const char* format : {"dot", "svg", "png"}) {
        const std::string out = tmp.file(std::string("deep.") + format);
        // program() runs the map in a process of its own, so a stack overflow there would show up
        // as a wrong exit code and not end the test run.
        EXPECT_EQ(program(std::string("--format ") + format + " -o " + clitest::quoted(out)), 1) << format;
        EXPECT_EQ(read("err.txt"), "convoria-cli: map: The map cannot draw this conversation: its nodes are nested "
                                   "100000 levels deep, and the map draws at most 400.\n")
            << format;
        EXPECT_FALSE(core::fileExists(out)) << format;
    }
}
