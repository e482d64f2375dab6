// SPDX-License-Identifier: GPL-3.0-or-later
// convoria-cli lint measures spoken and choice texts in the panel of the PanelConfig: its
// problems, its notes on standard error, and a build without Qt that says it cannot.
#include "FitTestPanel.h"
#include "RunCli.h"

#include "core/DialogFile.h"
#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/PanelConfig.h"
#include "../core/ScratchFolder.h"

#include <gtest/gtest.h>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <nlohmann/json.hpp>

namespace {

using scratch::ScratchFolder;

// Checks what convoria-cli lint says about texts that do not fit a small panel. The fixture writes
// the panel's pictures, its PanelConfig and a short conversation into a scratch folder; the free
// function lint runs the command on that conversation and returns its exit code, output and
// standard error. A test calls panel(), gives the returned ini path to conversation(), then calls
// lint(). The two helpers write to fixed file names, so a second call replaces the earlier file
// and a run has to come before the next conversation is built. A build without the fit check
// compiles one other test instead.
class LintFit : public ::testing::Test {
protected:
    // The shared 200 x 60 panel (FitTestPanel.h), its choice buttons at 10, 4.
    std::string panel(const std::string& playerFont, const std::string& entityFont)
    {
        return fittest::writePanel(tmp, playerFont, entityFont);
    }
    std::string sheet()
    {
        scratch::writeBytes(tmp.file("sheet.bmp"), fittest::bmp(32 * 6, 4 * 8));  // cells 6 x 8
        return tmp.file("sheet.bmp");
    }

    // Root with the configuration node; Dialog1 (entity) says first; Dialog2 is a decision.
    std::string conversation(const std::string& ini, const std::string& first, const std::string& choice)
    {
        using namespace core::grammar;
        // Tree indexes count depth first from 0: root 0, configuration 1, Dialog1 2 with type 3,
        // speaker 4 and text 5, then the decision 6, its choice 7 and the choice's text 8. The
        // ":5:" and ":8:" in the tests rest on this order, so a node added here shifts them.
        core::DialogTree tree;
        core::DialogNode* root = tree.addTopLevel(rootText());
        tree.addChild(root, configText(ini));
        core::DialogNode* d = tree.addTopLevel("Dialog");
        tree.addChild(d, typeText());
        // With false the entity speaks, so this text is measured in the entity font, while the
        // choice text below is measured in the player font.
        tree.addChild(d, speakerText(false));
        tree.addChild(d, spokenText(first));
        core::DialogNode* decision = tree.addTopLevel("Dialog");
        core::DialogNode* c = tree.addChild(decision, choiceText("1"));
        tree.addChild(c, choiceTextNode(choice));
        const std::string path = tmp.file("talk.dlg");
        core::save(tree, path);
        return path;
    }

    ScratchFolder tmp;
};

clitest::Result lint(const std::string& file, bool json = false)
{
    // This program folder does not exist, so lint also reports a problem at node 1, even when the
    // texts fit. Tests on the fit therefore search for nodes 5 and 8 and do not compare the whole
    // output.
    std::vector<std::string> args{"lint", file, "--program-folder", "/nonexistent-kit"};
    if (json)
        args.push_back("--json");
    return clitest::runCli(args);
}

#if KIT_CLI_FIT_CHECK

TEST_F(LintFit, LinesAndChoicesPastThePanelInATrueTypeFont)
{
    const std::string ini = panel("DejaVu Sans#12", "DejaVu Sans#12");
    const std::string file = conversation(ini, "Short.\\nA line far too long for a panel that is two hundred pixels wide.",
                                          "And a choice text that runs on and on");
    const clitest::Result r = lint(file);
    EXPECT_EQ(r.code, 3);
    // This needs DejaVu Sans to be installed, since a missing face brings a note on standard
    // error.
    EXPECT_EQ(r.err, "");
    // Node 5 is Dialog1's text, node 8 the choice's text; the runtime is missing too (node 1).
    EXPECT_NE(r.out.find(file + ":5: line 2 runs "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" past the right edge of the panel ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(file + ":8: the choice text runs "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(":5: line 1"), std::string::npos) << r.out;

    const clitest::Result j = lint(file, true);
    const nlohmann::json problems = nlohmann::json::parse(j.out);
    // Each problem becomes one string of index, kind and dialog number, such as "5 line-too-wide
    // 1", with "-" for a null dialog. Node 1 is left out because its problem is about the program
    // folder. Comparing the whole vector also fixes the order and rules out further problems.
    std::vector<std::string> kinds;
    for (const auto& p : problems)
        if (p["index"] != 1)
            kinds.push_back(std::to_string(p["index"].get<int>()) + " " + p["kind"].get<std::string>() + " "
                            + (p["dialog"].is_null() ? std::string("-") : std::to_string(p["dialog"].get<int>())));
    EXPECT_EQ(kinds, (std::vector<std::string>{"5 line-too-wide 1", "8 choice-too-wide 2"}));

    // Texts that fit are no problem.
    const clitest::Result fits = lint(conversation(ini, "Short.", "Yes."));
    EXPECT_EQ(fits.out.find(":5:"), std::string::npos) << fits.out;
    EXPECT_EQ(fits.out.find(":8:"), std::string::npos) << fits.out;
}

TEST_F(LintFit, LinesBelowThePanelAndCharactersAGlyphSheetLacks)
{
    // A picture's path in place of "face#size" makes the font a glyph sheet. Both fonts name the
    // same sheet, so the messages can differ only in the font's role and the character.
    const std::string glyphs = sheet();
    const std::string ini = panel(glyphs, glyphs);
    // 50 pixels below the text box's top hold 6 lines of 8 pixels.
    const std::string file = conversation(ini, "a\\nb\\nc\\nd\\ne\\nf\\ng\\nCaf\xC3\xA9", "Oui, \xC3\xA0 la gare");
    const clitest::Result r = lint(file);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find(file + ":5: lines 7 to 8 run below the panel: the text box holds 6 lines of 8 pixels\n"),
              std::string::npos)
        << r.out;
    // The character takes two bytes in UTF-8, C3 A9, and the message has to show it whole.
    EXPECT_NE(r.out.find(file + ":5: the glyph sheet of the entity font holds no \"\xC3\xA9\" (it holds the "
                                "characters of codes 32 to 127)\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(file + ":8: the glyph sheet of the player font holds no \"\xC3\xA0\""), std::string::npos)
        << r.out;
}

TEST_F(LintFit, AFaceThatIsNotInstalledIsNamedWithTheFaceMeasured)
{
    const std::string file = conversation(panel("No Such Face At All#12", "DejaVu Sans#9"), "Hello.", "Yes.");
    const clitest::Result r = lint(file);
    // Which face replaces the missing one depends on the machine, so the test checks the text
    // before and after its name.
    const std::string start = "convoria-cli lint: note: The player font's face \"No Such Face At All\" is not "
                              "installed: \"";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\" is used in its place.\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

TEST_F(LintFit, APanelThatCannotBeMeasuredIsSaidWhenItNamesFonts)
{
    std::string ini = panel("DejaVu Sans#12", "");
    core::IniDocument doc = core::IniDocument::readFile(ini);
    doc.writeString("Appearance", "bgimage", tmp.file("gone.bmp"));
    doc.saveTo(ini);
    const clitest::Result r = lint(conversation(ini, "A line far too long for a panel that is two hundred pixels wide.", "Yes."));
    EXPECT_EQ(r.err, "convoria-cli lint: note: The lines are not measured in the panel: Background image file does "
                     "not exist!\n");
    // The line is too long for the panel, but without the background there is no panel size to
    // hold it against, so node 5 gets no problem.
    EXPECT_EQ(r.out.find(":5:"), std::string::npos) << r.out;

    // Without any text font nothing is said: the panel is still being set up.
    doc.writeString("Font", "PlayerFont", "");
    // PlayerFont was the one font set, as panel() got an empty entity font. The background is
    // still missing here, so it is the lack of fonts that silences the note.
    doc.saveTo(ini);
    EXPECT_EQ(lint(conversation(ini, "Hello.", "Yes.")).err, "");
}

TEST_F(LintFit, APictureThatNamesNoFileIsSaidForWhatItIs)
{
    struct Case {
        const char* name;
        std::string path;
        const char* kind;
    };
    std::vector<Case> cases = {{"folder", tmp.file("pictures"), "a folder"}};
    std::filesystem::create_directories(tmp.file("pictures"));
#ifndef _WIN32
    // Opening a FIFO for reading normally waits for a writer, so lint has to notice what it is
    // first, or this test would hang.
    ASSERT_EQ(::mkfifo(tmp.file("fifo.bmp").c_str(), 0666), 0);
    cases.push_back({"FIFO", tmp.file("fifo.bmp"), "a FIFO"});
    cases.push_back({"device", "/dev/null", "a device"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // panel() writes panel.ini afresh, so each case starts from a complete PanelConfig and
        // changes just the background.
        std::string ini = panel("DejaVu Sans#12", "");
        core::IniDocument doc = core::IniDocument::readFile(ini);
        doc.writeString("Appearance", "bgimage", c.path);
        doc.saveTo(ini);
        const clitest::Result r = lint(conversation(ini, "Hello.", "Yes."));
        EXPECT_EQ(r.err, "convoria-cli lint: note: The lines are not measured in the panel: Background image \""
                             + c.path + "\" is " + c.kind + ", not a picture file\n");
    }
}

#else

TEST_F(LintFit, ABuildWithoutQtSaysTheFitCheckIsNotAvailable)
{
    const clitest::Result r = lint(conversation(panel("DejaVu Sans#12", ""), "Hello.", "Yes."));
    EXPECT_EQ(r.err, "convoria-cli lint: note: the fit check of the texts in the panel is not available in this build "
                     "of convoria-cli (built without Qt)\n");
    // With no font named there is nothing to measure, so this build keeps quiet as well.
    EXPECT_EQ(lint(conversation(panel("", ""), "Hello.", "Yes.")).err, "");
}

#endif

} // namespace
