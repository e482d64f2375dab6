// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Cli.h"
#include "RunCli.h"
#include "ShellCommand.h"
#include "cli/JsonForest.h"

#include "core/DialogFile.h"
#include "core/DialogTree.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/KitFolder.h"
#include "core/SafeFile.h"
#ifndef _WIN32
#include "../core/ChildProcess.h"
#include "../core/MemoryLimit.h"
#endif
#ifndef _WIN32
#include "../core/FifoWatch.h"
#endif
#include "WideDeepJson.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>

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

// Exercises the command-line program from its arguments to its exit code, output, error text and
// written files. Each test gets an empty folder of its own under the system's temporary folder,
// writes its input there as JSON or as a saved tree, and runs commands through runCli. Tests that
// depend on the real process, such as its exit status, its data folders or a full disk, start the
// built program through the shell instead. Tests with a memory limit run the command in a child
// process, so that the limit does not bind the tests after them.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("kit-cli-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run left behind if it ended before TearDown().
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string file(const std::string& name) { return (dir / name).string(); }
    // Binary mode keeps "\n" as one byte on Windows, so the files hold exactly the bytes a test
    // gives.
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

// The build numbers dialogs in tree order, whatever the JSON called them: Dialog9 comes first and
// becomes Dialog1, and Dialog4 nested in it becomes Dialog2.
TEST_F(CliTest, BuildThenDumpRenumbersLikeALoad)
{
    write("in.json", kJson);
    Result r = runCli({"build", file("in.json"), file("out.dlg")});
    ASSERT_EQ(r.code, 0) << r.err;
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
    // Root gives only its imageIndex in the input, so this also fixes the defaults of the other
    // fields: 0 for selectedIndex and data, -1 for stateIndex and overlayIndex.
    EXPECT_NE(dumped.out.find("\"text\": \"Root\",\n    \"imageIndex\": 3,\n    \"selectedIndex\": 0,\n"
                              "    \"stateIndex\": -1,\n    \"overlayIndex\": -1,\n    \"data\": 0,\n    \"children\": ["),
              std::string::npos)
        << dumped.out;
    write("back.json", dumped.out);
    ASSERT_EQ(runCli({"build", file("back.json"), file("b.dlg")}).code, 0);
    std::string a, b;
    ASSERT_TRUE(core::readWholeFile(file("a.dlg"), a));
    ASSERT_TRUE(core::readWholeFile(file("b.dlg"), b));
    // The first build has already renumbered the dialogs, so the second has nothing left to change
    // and must give the same bytes.
    EXPECT_EQ(a, b);
}

TEST_F(CliTest, CheckReportsTheReadError)
{
    write("in.json", kJson);
    ASSERT_EQ(runCli({"build", file("in.json"), file("ok.dlg")}).code, 0);
    EXPECT_EQ(runCli({"check", file("ok.dlg")}).code, 0);

    std::string bytes;
    ASSERT_TRUE(core::readWholeFile(file("ok.dlg"), bytes));
    // Losing the last 40 bytes ends the file inside the tree's data, which has to be told apart
    // from a file of another format, as below.
    write("cut.dlg", bytes.substr(0, bytes.size() - 40));
    Result r = runCli({"check", file("cut.dlg")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "convoria-cli: Error reading TreeView1.Items.Data: Stream read error\n");
    write("bad.dlg", "TPF1");
    EXPECT_EQ(runCli({"check", file("bad.dlg")}).err, "convoria-cli: Invalid stream format\n");
}

TEST_F(CliTest, UsageAndInputErrors)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string errStart;
    };
    write("notarray.json", R"({"text": "Root"})");
    write("notext.json", R"([{"imageIndex": 3}])");
    write("badint.json", R"([{"text": "Root", "imageIndex": "3"}])");
    write("range.json", R"([{"text": "Root", "stateIndex": 3000000000}])");
    write("broken.json", R"([{"text": )");
    // Mistakes in the command line give status 2, faults in a file or its contents status 1. The
    // value 3000000000 is a valid JSON integer but above 2147483647, the largest a 32-bit int
    // holds.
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
        // rfind with position 0 matches only at the very start, so text after the expected
        // beginning, such as the parser's details, is left open.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
    }
    // None of the failed builds may leave an output file behind.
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
    // Standard error goes to a file because std::system() hands back nothing but the status.
    const std::string command =
        shellLine(quoted(program) + " check " + quoted(file("bad.dlg")) + " 2>" + quoted(file("err.txt")));
    const int status = std::system(command.c_str());
    // -1 means no process was started, so there would be no exit code to take from the status.
    ASSERT_NE(status, -1);
    EXPECT_EQ(exitCode(status), 1);
    std::string err;
    ASSERT_TRUE(core::readWholeFile(file("err.txt"), err));
    EXPECT_EQ(err, "convoria-cli: Invalid stream format\n");
}

namespace {

// Counts what reaches it and remembers the largest single piece, keeping nothing.
class CountingBuffer : public std::streambuf {
public:
    // Bytes received over all writes, and below it the size of the biggest single write; the
    // second shows whether the output was gathered before it was sent.
    std::size_t total = 0;
    std::size_t largest = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        const auto size = static_cast<std::size_t>(n);
        total += size;
        largest = std::max(largest, size);
        (void)s;
        // Returning n tells the stream that everything was taken; a smaller number would make it
        // report a failed write.
        return n;
    }
    // The buffer sets up no put area, so characters written one at a time arrive here. They pass
    // through xsputn() to be counted in the same way.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            const char ch = traits_type::to_char_type(c);
            xsputn(&ch, 1);
        }
        return c;
    }
};

// The JSON that dump --json prints, made the plain way: one document, dumped at once.
std::string documentDump(const core::DialogTree& tree)
{
    using ordered = nlohmann::ordered_json;
    ordered forest = ordered::array();
    // open[k] is the children array of the last node seen on level k, so the parent's array for a
    // node on level n is open[n - 1].
    std::vector<ordered*> open;
    tree.forEach([&](const core::DialogNode* n) {
        const std::size_t level = static_cast<std::size_t>(core::DialogTree::levelOf(n));
        // Drops the arrays of closed nodes. Going from level 3 to level 1 leaves only open[0]. It
        // must happen before push_back, which may move the elements of siblings and so leave
        // pointers into them dangling.
        open.resize(level);
        ordered& siblings = level == 0 ? forest : *open[level - 1];
        // ordered_json keeps the keys in the order written here, which the comparison of whole
        // texts relies on.
        siblings.push_back(ordered{{"text", n->text()},
                                   {"imageIndex", n->imageIndex()},
                                   {"selectedIndex", n->selectedIndex()},
                                   {"stateIndex", n->stateIndex()},
                                   {"overlayIndex", n->overlayIndex()},
                                   {"data", n->data()},
                                   {"children", ordered::array()}});
        open.push_back(&siblings.back()["children"]);
    });
    return forest.dump(2, ' ', false, ordered::error_handler_t::replace) + "\n";
}

} // namespace

TEST_F(CliTest, JsonDumpMatchesTheDocumentForm)
{
    struct Case {
        const char* name;
        std::function<void(core::DialogTree&)> make;
    };
    const Case cases[] = {
        {"empty tree", [](core::DialogTree&) {}},
        {"root only", [](core::DialogTree& t) { t.addTopLevel("Root"); }},
        {"nesting that closes several levels at once", [](core::DialogTree& t) {
             core::DialogNode* root = t.addTopLevel("Root");
             t.addChild(root, "Config = C:\\panel.ini");
             core::DialogNode* d = t.addTopLevel("Dialog1");
             core::DialogNode* c = t.addChild(t.addChild(d, "Choice = 1"), "Dialog2");
             // The literal is split before "e" because a hex escape takes in every hex digit that
             // follows: "\x9Fe" would be read as one number too large for a char.
             t.addChild(t.addChild(c, "Type = Text"), "deep \"quoted\" \\ text\n\t\x01 Gr\xC3\xBC\xC3\x9F" "e");
             // 4000000000 does not fit a signed 32-bit int, so data printed as signed would show
             // up as a negative number.
             t.setAttributes(c, 1, 2, 3, 4, 4000000000u);
             // The node before this one is on level 4, so the walk drops straight back to level 0
             // and the output has to close all the levels between.
             t.addTopLevel("Disco");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core::DialogTree tree;
        c.make(tree);
        core::save(tree, file("t.dlg"));
        // The expected text is made from the tree read back, not from the one built above, so both
        // sides start from the same file.
        const core::DialogTree read = core::readDialogFile(file("t.dlg")).tree;
        const Result r = runCli({"dump", "--json", file("t.dlg")});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, documentDump(read));
    }
}

// The JSON goes out piece by piece as the tree is walked, never as one text: 1,000 levels with
// ten leaves on each give about 13 MB of indented JSON.
TEST_F(CliTest, JsonDumpStreams)
{
    core::DialogTree tree;
    core::DialogNode* node = tree.addTopLevel("Root");
    for (int level = 1; level < 1000; ++level) {
        // The new chain node goes in before its ten leaves, so the writer has to come back from
        // the full depth and carry on with each level's array.
        node = tree.addChild(node, "Text = level " + std::to_string(level));
        for (int leaf = 0; leaf < 10; ++leaf)
            tree.addChild(node->parent(), "Text = leaf " + std::to_string(leaf));
    }
    core::save(tree, file("deep.dlg"));

    // Calls cli::run directly, since only a stream of the test's own can see the size of the
    // single writes.
    CountingBuffer counted;
    std::ostream out(&counted);
    std::ostringstream err;
    // argv needs writable characters that live as long as the call, hence named strings and not
    // literals.
    std::string command = "convoria-cli", dump = "dump", json = "--json", path = file("deep.dlg");
    char* argv[] = {command.data(), dump.data(), json.data(), path.data()};
    ASSERT_EQ(cli::run(4, argv, out, err), 0) << err.str();
    // More than 10 MiB in all makes the next check meaningful: with no piece above 64 KiB, the
    // output cannot have been gathered into one text first.
    EXPECT_GT(counted.total, std::size_t(10) << 20);
    EXPECT_LE(counted.largest, std::size_t(64) << 10);
}

TEST_F(CliTest, PlainDumpKeepsEveryNodeOnOneLine)
{
    // Control characters are shown as \xHH. A backslash is escaped, as \x5C, only where "x" and
    // two hex digits follow, so that an escape in the output is never mistaken for the node's own
    // text; "\xy" and "\x4" cannot be misread and stay as they are.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"Text = two\nlines", "Text = two\\x0Alines"},
        {"Text = \r\n forged node", "Text = \\x0D\\x0A forged node"},
        {"tab\tbell\x07" "del\x7F" "nul", "tab\\x09bell\\x07del\\x7Fnul"},
        {std::string("zero\0byte", 9), "zero\\x00byte"},
        {"C1 \xC2\x81 and \xC2\x9D[2J", "C1 \\x81 and \\x9D[2J"},  // the C1 codes Windows-1252 keeps
        {"Text = Hello\\nWorld", "Text = Hello\\nWorld"},  // the grammar's own line break stays
        {"path C:\\x41 here", "path C:\\x5Cx41 here"},   // a backslash that would read as an escape
        {"C:\\xy and \\x4", "C:\\xy and \\x4"},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC"},
    };
    core::DialogTree tree;
    core::DialogNode* root = tree.addTopLevel("Root");
    std::string expected = "Root\n";
    for (const auto& c : cases) {
        tree.addChild(root, c.text);
        // The nodes are children of Root, so each line is indented by two spaces. A text that
        // broke its line would shift all the lines after it.
        expected += "  " + c.shown + "\n";
    }
    core::save(tree, file("texts.dlg"));
    const Result r = runCli({"dump", file("texts.dlg")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // The same texts go straight to the function as well, without the way through a file.
    for (const auto& c : cases)
        EXPECT_EQ(cli::plainDumpText(c.text), c.shown) << c.shown;
    EXPECT_NE(runCli({"--help"}).out.find("\\xHH"), std::string::npos);
}

TEST_F(CliTest, BuildReportsTheFirstFaultInTreeOrder)
{
    // Each input has its fault at a known place, and several have a second one that must not be
    // reported. 18446744073709551615 is 2^64 - 1, which a careless conversion to a signed type
    // would turn into -1, the default of overlayIndex; it has to be refused as out of range.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"([{"text": "Root", "children": [{"text": "a"}, {"text": "b", "children": [{"text": 5}]}]}])",
         "[0].children[1].children[0].text must be a string"},
        {R"([{"children": [{"text": 5}], "text": 1}])", "[0].text must be a string"},  // the node before its children
        {R"([{"children": [{"text": 5}], "text": "ok", "data": -1}])", "[0].data is out of range"},
        {R"([{"text": "a", "imageIndex": 1.5, "stateIndex": "x"}])", "[0].imageIndex must be an integer"},
        {R"([{"text": "a", "overlayIndex": 18446744073709551615}])", "[0].overlayIndex is out of range"},
        {R"([{"text": "a", "children": {"text": "b"}}])", "[0].children must be an array"},
        {R"([{"text": "a", "children": [3, {"text": 4}]}])", "[0].children[0] must be an object"},
        {R"([{"text": "a"}, [], {"text": 1}])", "[1] must be an object"},
        {R"([{"text": "a", "text": 2}])", "[0].text must be a string"},  // the last of a repeated key counts
        {R"("text")", "the JSON must be an array of nodes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        write("bad.json", c.json);
        const Result r = runCli({"build", file("bad.json"), file("x.dlg")});
        EXPECT_EQ(r.code, 1);
        // Comparing the whole of standard error shows that only the first fault is printed.
        EXPECT_EQ(r.err, std::string("convoria-cli: ") + c.error + "\n");
    }
    EXPECT_FALSE(fs::exists(file("x.dlg")));
}

TEST_F(CliTest, BuildRefusesTextsTheFileCannotHoldUnlessAllowed)
{
    const std::string polish = "Text = Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \U0001F642";
    // The prefix "Text = " has 7 characters, so the text is exactly 300 long.
    const std::string longText = "Text = " + std::string(300 - 7, 'a');
    // Tree indexes count from 0 in walk order: Root 0, Dialog1 1 with the Polish text at 4,
    // Dialog2 5 with the long text at 8, Dialog3 9 with a text at 12 that Windows-1252 holds in
    // full and that must not be listed.
    const nlohmann::json forest = nlohmann::json::array(
        {{{"text", "Root"}, {"imageIndex", 3}},
         {{"text", "Dialog1"}, {"children", {{{"text", "Type = Text"}}, {{"text", "Speaker = Entity"}}, {{"text", polish}}}}},
         {{"text", "Dialog2"}, {"children", {{{"text", "Type = Text"}}, {{"text", "Speaker = Player"}}, {{"text", longText}}}}},
         {{"text", "Dialog3"}, {"children", {{{"text", "Type = Text"}}, {{"text", "Speaker = Player"}}, {{"text", "Text = Gr\u00fc\u00dfe"}}}}}});
    write("in.json", forest.dump());
    // Nine different characters are lost here, and the message names the first five. The "ó"
    // exists in Windows-1252 and stays, and the emoji, one character of four bytes in UTF-8,
    // becomes a single "?".
    const std::string polishLine = "node 4 in Dialog1: \"Text = Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 \U0001F642\": characters that "
                                   "Windows-1252 cannot hold (\u017c \u0142 \u0107 \u0119 \u015b) written as \"?\": "
                                   "\"Text = Za?\u00f3?? g??l? ja?? ?\"\n";
    // The option counts in front of the files and behind them alike; without it the same changes
    // are listed, but nothing is written.
    const struct {
        std::vector<std::string> args;
        int code;
        bool written;
        std::string lead;  // in front of each listed change
    } rows[] = {
        {{"build", file("in.json"), file("out.dlg")}, 1, false, "convoria-cli build: "},
        {{"build", "--allow-changes", file("in.json"), file("out.dlg")}, 0, true, "convoria-cli build: changed: "},
        {{"build", file("in.json"), file("out.dlg"), "--allow-changes"}, 0, true, "convoria-cli build: changed: "},
    };
    for (const auto& row : rows) {
        // A file from the row before would otherwise pass for one written by this row.
        fs::remove(file("out.dlg"));
        const Result r = runCli(row.args);
        EXPECT_EQ(r.code, row.code) << r.err;
        EXPECT_EQ(fs::exists(file("out.dlg")), row.written);
        std::string expected = row.lead + polishLine;
        expected += row.lead + "node 8 in Dialog2: \"Text = aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\u2026\": 300 characters cut to 255\n";
        if (!row.written)
            expected += "convoria-cli build: nothing written: 2 texts would be shortened or changed (give "
                        "--allow-changes to write them so)\n";
        EXPECT_EQ(r.err, expected);
        EXPECT_EQ(r.out, "");
        if (row.written) {
            const core::LoadedDialog built = core::readDialogFile(file("out.dlg"));
            EXPECT_EQ(built.tree.nodeAt(4)->text(), "Text = Za?\u00f3?? g??l? ja?? ?");
            // Of the 255 characters kept, 7 are the prefix and 248 the letter "a".
            EXPECT_EQ(built.tree.nodeAt(8)->text(), longText.substr(0, 255));
            EXPECT_EQ(built.tree.nodeAt(12)->text(), "Text = Gr\u00fc\u00dfe");
        }
    }
    // A conversation the file holds as it stands builds as before, without a word.
    write("fine.json", kJson);
    const Result r = runCli({"build", file("fine.json"), file("fine.dlg")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliTest, BuildTakesTheKeysInAnyOrder)
{
    write("first.json", R"([{"text": "Root", "imageIndex": 3, "children": [{"text": "Config = x"}]},
        {"text": "Dialog7", "children": [{"text": "Type = Text"}, {"text": "Dialog3", "children": []}]},
        {"text": "End"}])");
    // Here "text" comes after "children", so a node's children are met before the node itself is
    // complete. The "text" inside the unknown key belongs to no node and must be passed over.
    write("last.json", R"([{"children": [{"text": "Config = x", "unknown": {"deep": [1, {"text": 2}]}}], "imageIndex": 3,
        "text": "Root"}, {"children": [{"text": "Type = Text"}, {"children": [], "text": "Dialog3"}],
        "text": "Dialog7", "note": [[], {}]}, {"text": "End"}])");
    // The second "children" replaces the first, so "Old" must not appear in the result.
    write("repeated.json", R"([{"text": "Root", "imageIndex": 3, "children": [{"text": "Old"}],
        "children": [{"text": "Config = x"}]}, {"text": "Dialog7", "children": [{"text": "Type = Text"},
        {"text": "Dialog3"}]}, {"text": "End"}])");
    for (const char* name : {"first", "last", "repeated"})
        ASSERT_EQ(runCli({"build", file(std::string(name) + ".json"), file(std::string(name) + ".dlg")}).code, 0) << name;
    const std::string first = runCli({"dump", file("first.dlg")}).out;
    // The first result is checked against a fixed text, because the comparisons below only show
    // that the three files agree.
    EXPECT_EQ(first, "Root\n  Config = x\nDialog1\n  Type = Text\n  Dialog2\nEnd\n");
    EXPECT_EQ(runCli({"dump", file("last.dlg")}).out, first);
    EXPECT_EQ(runCli({"dump", file("repeated.dlg")}).out, first);
}

// A JSON 3,000 levels deep with 20 nodes on each level (1.7 MB) builds in a process that may
// use no more than 1 GB of memory.
TEST_F(CliTest, BuildMemoryFollowsTheInputNotItsDepthTimesWidth)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    // That makes 60,000 nodes in all.
    const int depth = 3000, width = 20;
    const std::string text = widedeep::json(depth, width);
    write("wide.json", text);
    const std::string result = childprocess::run([&] {
        // The hard limit is lowered along with the soft one, and an unprivileged process cannot
        // raise it again; this is why it is set in a child.
        const rlimit memory{rlim_t(1) << 30, rlim_t(1) << 30};
        if (::setrlimit(RLIMIT_AS, &memory) != 0)
            return std::string("<cannot limit memory>");
        const Result r = runCli({"build", file("wide.json"), file("wide.dlg")});
        return std::to_string(r.code) + " " + r.err;
    });
    // Exit code 0, a space and an empty standard error.
    EXPECT_EQ(result, "0 ");
    const core::LoadedDialog built = core::readDialogFile(file("wide.dlg"));
    int nodes = 0, deepest = 0;
    built.tree.forEach([&](const core::DialogNode* n) {
        ++nodes;
        deepest = std::max(deepest, core::DialogTree::levelOf(n));
    });
    EXPECT_EQ(nodes, depth * width);
    // Levels count from 0, so 3,000 of them end at 2,999.
    EXPECT_EQ(deepest, depth - 1);
#endif
}

// Values nested millions of levels deep, where no node is read, cost no memory per level: the
// child may use 64 MB beyond what it has for files of 8 MB.
TEST_F(CliTest, BuildNestingCostsNoMemoryWhereNoNodeIsRead)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) with a memory limit; Windows has neither";
#else
    // 8,388,608 levels; at one byte for each bracket this is also the length of the first case's
    // file.
    const std::size_t depth = 8u << 20;
    std::string objects;
    // Builds 2,097,152 objects, one inside the other, around a single 0. A level takes six bytes:
    // five to open it and one to close it.
    for (std::size_t i = 0; i < depth / 4; ++i)
        objects += "{\"a\":";
    objects += "0" + std::string(depth / 4, '}');
    struct Case {
        const char* what;
        std::string json;
        std::string result;  // exit status and standard error
    };
    // The first two inputs must fail and the last must build. In the first, the parser reports the
    // end of input one column past the last bracket, hence depth + 1. In the second, the fault is
    // the type of imageIndex, however deep the value goes.
    const Case cases[] = {
        {"arrays never closed", std::string(depth, '['),
         "1 convoria-cli: " + file("deep.json") + ": invalid JSON: [json.exception.parse_error.101] parse error at "
             "line 1, column " + std::to_string(depth + 1) +
             ": syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal\n"},
        {"objects where a number belongs", "[{\"imageIndex\": " + objects + ", \"text\": \"Root\"}]",
         "1 convoria-cli: [0].imageIndex must be an integer\n"},
        {"arrays under an unknown key",
         "[{\"text\": \"Root\", \"note\": " + std::string(depth, '[') + std::string(depth, ']') + "}]", "0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("deep.json", c.json);
        const std::string result = childprocess::run([&] {
            // The limit is set after the input was made and written, so the test's own large
            // strings do not count against the 64 MB.
            if (!memorylimit::allowOnly(std::size_t(64) << 20))
                return std::string("<cannot limit memory>");
            const Result r = runCli({"build", file("deep.json"), file("deep.dlg")});
            return std::to_string(r.code) + " " + r.err;
        });
        EXPECT_EQ(result, c.result);
    }
    // Only the last case builds, so this file is its result; the child wrote it to the folder both
    // processes share.
    const core::LoadedDialog built = core::readDialogFile(file("deep.dlg"));
    ASSERT_NE(built.tree.firstTopLevel(), nullptr);
    EXPECT_EQ(built.tree.firstTopLevel()->text(), "Root");
    // The arrays under the unknown key must not have added any nodes.
    EXPECT_EQ(built.tree.count(), 1);
#endif
}

// A message quotes the start and the end of a long token, never the whole of it.
TEST_F(CliTest, BuildErrorsQuoteAnExcerpt)
{
    // Tokens of 10 MiB each, so a message that quoted one whole would be easy to tell from an
    // excerpt.
    const std::string digits(10u << 20, '7');
    const std::string text(10u << 20, 'x');
    struct Case {
        const char* what;
        std::string json;
        std::string err;
    };
    // The excerpt is 24 characters from each end. In the second case the opening quote and 23 "x"
    // make up the front, and 16 "x" with the 8 characters of "<U+0001>" the back. The 11
    // characters before the text put the control character in column 11 + size + 1.
    const Case cases[] = {
        {"number too large for any type", "[{\"text\": \"a\", \"data\": " + digits + "}]",
         "[json.exception.out_of_range.406] number overflow parsing '" + std::string(24, '7') + "..." +
             std::string(24, '7') + "'"},
        {"control character at the end of a long text", "[{\"text\": \"" + text + "\x01\"}]",
         "[json.exception.parse_error.101] parse error at line 1, column " + std::to_string(text.size() + 12) +
             ": syntax error while parsing value - invalid string: control character U+0001 (SOH) must be "
             "escaped to \\u0001; last read: '\"" + std::string(23, 'x') + "..." + std::string(16, 'x') +
             "<U+0001>'"},
        {"short token quoted whole", "[{\"text\": tru}]",
         "[json.exception.parse_error.101] parse error at line 1, column 14: syntax error while parsing value - "
         "invalid literal; last read: '\"text\": tru}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("long.json", c.json);
        const Result r = runCli({"build", file("long.json"), file("x.dlg")});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "convoria-cli: " + file("long.json") + ": invalid JSON: " + c.err + "\n");
    }
    EXPECT_FALSE(fs::exists(file("x.dlg")));
}

// dump --json keeps its indentation to 32 levels of nodes: 3,000 levels make about 4.3 MB (the
// full indentation would make 160 MB), and the output builds back to the same conversation.
TEST_F(CliTest, JsonDumpGrowsWithTheNodesNotTheSquareOfTheDepth)
{
    core::DialogTree tree;
    core::DialogNode* node = tree.addTopLevel("Root");
    for (int level = 1; level < 3000; ++level) {
        node = tree.addChild(node, "Text = level " + std::to_string(level));
        // Puts a second child beside the chain at levels 500, 1000, 1500, 2000 and 2500, so that
        // some arrays deep down go on after their first node has closed.
        if (level % 500 == 0)
            tree.addChild(node->parent(), "Text = beside " + std::to_string(level));
    }
    tree.addTopLevel("End");
    core::save(tree, file("deep.dlg"));

    const Result json = runCli({"dump", "--json", file("deep.dlg")});
    ASSERT_EQ(json.code, 0) << json.err;
    // About 6 MB for 3,006 nodes: above the size expected with limited indentation and far below
    // that of the full one.
    EXPECT_LT(json.out.size(), std::size_t(3008) * 2000);
    // The chain node is the first child on every level, so the first empty children array is that
    // of the deepest node. The text up to there is the way down through all the levels.
    const std::string shallow = json.out.substr(0, json.out.find("\"children\": []"));
    // A node on level k opens its brace at 2 + 4k spaces as long as the indentation grows. Level
    // 32 therefore stands at 130, and the next check makes sure that no node stands at 134.
    EXPECT_NE(shallow.find("\n" + std::string(2 + 4 * 32, ' ') + "{\n"), std::string::npos);
    EXPECT_EQ(shallow.find("\n" + std::string(2 + 4 * 33, ' ') + "{\n"), std::string::npos);
    write("deep.json", json.out);
    const Result built = runCli({"build", file("deep.json"), file("again.dlg")});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_EQ(runCli({"dump", file("again.dlg")}).out, runCli({"dump", file("deep.dlg")}).out);
}

TEST_F(CliTest, ReadersRefuseFifosAndDevices)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO made with mkfifo; Windows has no such files";
#else
    fifowatch::FifoWatch fifo(file("pipe"));
    ASSERT_TRUE(fifo.made());
    // Reading either would not come to an end by itself: opening a FIFO waits for a writer, and
    // /dev/zero gives bytes forever.
    for (const std::string& path : {fifo.path(), std::string("/dev/zero")}) {
        const std::vector<std::vector<std::string>> commands = {
            {"check", path}, {"dump", path}, {"dump", "--json", path}, {"build", path, file("x.dlg")}};
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + path);
            const Result r = runCli(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_EQ(r.err, "convoria-cli: Cannot open file \"" + path + "\". Not a regular file\n");
        }
    }
    // The error text alone would not show this: the commands have to refuse the FIFO without
    // opening it at all.
    EXPECT_FALSE(fifo.openedForReading());
    EXPECT_FALSE(fs::exists(file("x.dlg")));
#endif
}

// Installed, the program finds its data in <prefix>/share/convoria and keeps what it makes in the
// user's data folder, which its first run fills from there.
TEST_F(CliTest, InstalledProgramGeneratesIntoTheUserDataFolder)
{
    const fs::path bin = dir / "usr" / "bin";
    // Lays out a small installation in the test's folder. The program is copied into it because it
    // looks for its data relative to where it stands.
    const fs::path data = bin / core::installedDataRelative();
    const fs::path program = bin / fs::path(KIT_CLI_PATH).filename();
    fs::create_directories(bin);
    fs::copy_file(KIT_CLI_PATH, program);
    fs::create_directories(data / "Fonts");
    fs::create_directories(data / "Projects");
    fs::create_directories(data / "bin");
    // Short made-up contents are enough, as the files are only copied, and they let the test
    // recognise the copy later.
    std::ofstream(data / "bin" / "Dialog.dll") << "runtime";
    std::ofstream(data / "bin" / "PanelEvent.wdl") << "events";

    core::IniDocument ini;
    for (const char* key : {"bgimage", "choiceup", "choicedown", "choiceover", "nextup", "nextdown", "nextover"}) {
        // Each picture holds just "BM" and its key, so generating must do without decoding it.
        write(std::string(key) + ".bmp", std::string("BM") + key);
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
    // The variables are set for this one process only. HOME names a folder that does not exist, so
    // that any use of it shows up at the end.
    const std::string environment = "env HOME=" + quoted(file("home")) + " XDG_DATA_HOME=" + quoted(file("share")) + " ";
#endif
    // Both outputs go to one file, so a failure shows its reason in the assertion, and the exact
    // comparison below also proves that no warning was printed.
    const std::string command = shellLine(environment + quoted(program.string()) + " generate " + quoted(file("talk.dlg"))
                                          + " --name p >" + quoted(file("out.txt")) + " 2>&1");
    const int status = std::system(command.c_str());
    ASSERT_NE(status, -1);
    std::string out;
    core::readWholeFile(file("out.txt"), out);
    ASSERT_EQ(exitCode(status), 0) << out;
    EXPECT_EQ(out, "Project folder created successfully!\n");

    const fs::path project = dir / "share" / "convoria" / "Projects" / "p";
    std::string runtime;
    EXPECT_TRUE(core::readWholeFile((project / "Dialog.dll").string(), runtime));
    // The bytes match the file put into the installation, so they came from there by way of the
    // user's data folder.
    EXPECT_EQ(runtime, "runtime");
    EXPECT_TRUE(fs::is_regular_file(project / "WDLAction.wdl"));
    // The first run also fills the user's own folder, not just the project.
    EXPECT_TRUE(fs::is_regular_file(dir / "share" / "convoria" / "bin" / "PanelEvent.wdl"));
    EXPECT_TRUE(fs::is_directory(dir / "share" / "convoria" / "Fonts"));
    EXPECT_TRUE(fs::is_empty(data / "Projects")) << "the installed data stays as it was";
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(dir / "home")) << "XDG_DATA_HOME decides, not HOME";
#endif
}

TEST_F(CliTest, OutputThatCannotBeWrittenIsAFailureWithTheSystemsReason)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs /dev/full, a device whose writes fail with a full disk";
#else
    ASSERT_TRUE(fs::exists("/dev/full"));
    core::DialogTree tree;
    core::DialogNode* root = tree.addTopLevel("Root");
    // A Config that names a missing file gives the lint something to report.
    tree.addChild(root, "Config = " + file("missing.ini"));
    for (int i = 0; i < 2000; ++i)
        tree.addTopLevel("Dialog" + std::to_string(i + 1));
    core::save(tree, file("talk.dlg"));
    // The lint finds problems (status 3 when its lines arrive); the small outputs fit into
    // any buffer, the large ones do not.
    const char* const commands[] = {"dump", "dump --json", "lint", "lint --json", "--help", "generate --help"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        // The two help commands take no conversation; the others get the file as their last
        // argument.
        const bool takesFile = std::string(command).find("help") == std::string::npos;
        const std::string line = shellLine(quoted(installedProgram()) + " " + command
                                           + (takesFile ? " " + quoted(file("talk.dlg")) : std::string())
                                           + " >/dev/full 2>" + quoted(file("err.txt")));
        const int status = std::system(line.c_str());
        ASSERT_NE(status, -1);
        std::string err;
        core::readWholeFile(file("err.txt"), err);
        // For lint this means the failed write outranks its own status 3, so a caller never takes
        // lost output for a finished check.
        EXPECT_EQ(exitCode(status), 1) << err;
        // The reason is asked from the system and not spelt out, as its wording differs between
        // systems and languages.
        EXPECT_NE(err.find("convoria-cli: Cannot write to standard output. " + core::systemErrorText(ENOSPC) + "\n"),
                  std::string::npos)
            << err;
    }
#endif
}

TEST_F(CliTest, FilesMayFollowTheEndOfOptions)
{
    write("talk.json", kJson);
    ASSERT_EQ(runCli({"build", file("talk.json"), file("talk.dlg")}).code, 0);
    const std::string dumped = runCli({"dump", file("talk.dlg")}).out;
    ASSERT_FALSE(dumped.empty());
    // Relative names that begin with "-" or look like options, as lint and generate take them.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process. It is put back below, before TearDown()
    // removes dir, so nothing between may leave the test early: use EXPECT there, not ASSERT.
    fs::current_path(dir);
    fs::copy_file("talk.json", "-talk.json");
    // A conversation named like an option: after "--" the program has to open it and not print its
    // help.
    fs::copy_file("talk.dlg", "--help");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The expected JSON is made by a run of its own while the list is built, so the working folder
    // must be set by then. The last case writes the -out.dlg that is read afterwards.
    const Case cases[] = {
        {{"check", "--", "talk.dlg"}, ""},
        {{"check", "--", "--help"}, ""},
        {{"dump", "--", "--help"}, dumped},
        {{"dump", "--json", "--", "talk.dlg"}, runCli({"dump", "--json", "talk.dlg"}).out},
        {{"build", "--", "-talk.json", "-out.dlg"}, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const Result r = runCli(c.args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    std::string built, original;
    core::readWholeFile("-out.dlg", built);
    core::readWholeFile("talk.dlg", original);
    fs::current_path(before);
    // Both files were built from the same JSON, so the odd names must make no difference to the
    // bytes.
    EXPECT_EQ(built, original);
}
