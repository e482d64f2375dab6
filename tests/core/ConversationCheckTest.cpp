// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationCheck.h"

#include "core/IniFile.h"
#include "core/NodeGrammar.h"
#include "core/ProjectGenerator.h"
#include "GeneratorFiles.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sstream>

using core::ProblemKind;
using scratch::ScratchFolder;
using scratch::writeBytes;

namespace {

// Builds a tree from an outline: one node per line, two blanks per level. A dialog line
// ending in " #2" is stored as a decision (image index 2).
core::DialogTree fromOutline(const std::string& outline)
{
    core::DialogTree tree;
    // The path from the top level to the node added last: open[i] is the latest node at level i.
    std::vector<core::DialogNode*> open;
    std::istringstream in(outline);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        const std::size_t blanks = line.find_first_not_of(' ');
        // An odd number of blanks rounds down, so three blanks still mean level 1.
        const std::size_t level = blanks / 2;
        std::string text = line.substr(blanks);
        int image = 0;
        // The mark is cut off before the node is made, so "Dialog1 #2" becomes a node named
        // "Dialog1" with the decision image. This is how a case gets a decision that has no
        // choices to show for it.
        if (text.size() > 3 && text.compare(text.size() - 3, 3, " #2") == 0) {
            text.resize(text.size() - 3);
            image = core::grammar::kDecisionImage;
        }
        // Drops the nodes at this level and below, which leaves the parent at the back. After
        // "Dialog3" at level 2, a "Choice = 2" at level 1 shrinks open to one entry, Dialog2. An
        // outline may go only one level deeper per line: a bigger jump would fill the gap with
        // null pointers and pass one on as the parent.
        open.resize(level);
        core::DialogNode* n = level == 0 ? tree.addTopLevel(text) : tree.addChild(open.back(), text);
        if (image)
            tree.setImageIndex(n, image);
        open.push_back(n);
    }
    tree.refreshlist();
    return tree;
}

struct Expected {
    // The node's place in the outline, counted from 0 over the lines that are not blank. With
    // "Root" and "Config" first, Dialog1 is 2 and its first child 3.
    int index;
    ProblemKind kind;
    // The number of the dialog the problem belongs to, or 0 when it concerns the conversation as a
    // whole.
    std::int64_t dialog;
};

struct Case {
    const char* name;
    const char* outline;
    std::vector<Expected> problems;
};

// Holds each kind of reference in a form that resolves: a goto, a delete of a choice, and a delete
// of Dialog3, which exists only inside a choice. Tests that use this outline rely on its line
// order, since "Goto = 2" is node 6.
const char* const kClean = R"(Root
  Config = /panel.ini
Dialog1
  Type = Text
  Speaker = Player
  Text = Halt! Who goes there?
  Goto = 2
  Delete = 1 from 2
  Delete = 3
Dialog2
  Choice = 1
    Text = A friend
    Dialog3
      Type = Text
      Speaker = Entity
      Text = Pass.
  Choice = 2
    Text = Nobody
)";

// Sits on both sides of the limit: 249 characters are cut, 248 are kept. Only Dialog1's text, node
// 5, may be reported.
std::string withLongText()
{
    return "Root\n  Config = /panel.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = " + std::string(249, 'a')
           + "\nDialog2\n  Type = Text\n  Speaker = Player\n  Text = " + std::string(248, 'b') + "\n";
}

// GoogleTest finds this by argument lookup and prints the case's name; otherwise it would dump the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckTable : public ::testing::TestWithParam<Case> {};

TEST_P(CheckTable, FindsExactlyTheProblemsOfTheConversation)
{
    const Case& c = GetParam();
    const core::DialogTree tree = fromOutline(c.outline);
    core::CheckOptions options;
    // The outlines name configurations such as /p.ini that need not exist, so only the tree itself
    // is checked.
    options.checkFiles = false;
    const std::vector<core::Problem> found = core::checkConversation(tree, options);
    // Collects all that was found, so that a failed comparison shows the full list and not just
    // one differing field.
    std::ostringstream seen;
    for (const core::Problem& p : found)
        seen << p.index << ' ' << core::problemKindName(p.kind) << " Dialog" << p.dialog << ": " << p.message << '\n';
    // Must be an ASSERT: the loop below indexes both lists by the same i and would run past the
    // shorter one.
    ASSERT_EQ(found.size(), c.problems.size()) << seen.str();
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].index, c.problems[i].index) << seen.str();
        EXPECT_EQ(found[i].kind, c.problems[i].kind) << seen.str();
        EXPECT_EQ(found[i].dialog, c.problems[i].dialog) << seen.str();
        EXPECT_FALSE(found[i].message.empty());
    }
}

// Has to outlive the tests. The case that uses it keeps only the pointer from c_str(), and the
// outline is read when the test runs.
const std::string kLong = withLongText();

// Problems are expected in tree order, and several on one node in a fixed order. In the malformed
// case Dialog3 is node 10, after two heads and the 3 and 4 children of Dialog1 and Dialog2;
// Dialog5, inside a choice, is node 16 and is listed twice. Problems with a reference point at the
// reference node, those of a missing part at the dialog or choice that lacks it. Once Root is
// missing from index 0, no missing configuration is reported as well.
INSTANTIATE_TEST_SUITE_P(
    Conversations, CheckTable,
    ::testing::Values(
        Case{"clean", kClean, {}},
        Case{"root alone", "Root\n", {{0, ProblemKind::NoConfiguration, 0}, {0, ProblemKind::NoDialog, 0}}},
        Case{"root and its configuration alone", "Root\n  Config = /p.ini\n", {{0, ProblemKind::NoDialog, 0}}},
        Case{"no Root at tree index 0: no configuration guessed from another node",
             "Dialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\n",
             {{0, ProblemKind::RootMissing, 0}}},
        Case{"Root not first", "Dialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\nRoot\n  Config = /p.ini\n",
             {{0, ProblemKind::RootMissing, 0}}},
        Case{"malformed spoken dialogs",
             "Root\n  Config = /p.ini\n"
             "Dialog1\n  Type = Text\n  Text = Who is speaking?\n"
             "Dialog2\n  Type = Text\n  Speaker = Entity\n  Text = One\n  Text = Two\n"
             "Dialog3\n  Speaker = Player\n  Text = Untyped\n"
             "Dialog4\n  Choice = 1\n    Text = Go\n    Dialog5\n      Type = Text\n      Text = a\n      Text = b\n",
             {{2, ProblemKind::SpokenWithoutSpeaker, 1},
              {5, ProblemKind::SpokenWithSeveralTexts, 2},
              {10, ProblemKind::SpokenWithoutType, 3},
              {16, ProblemKind::SpokenWithoutSpeaker, 5},
              {16, ProblemKind::SpokenWithSeveralTexts, 5}}},
        Case{"goto and delete to missing dialogs",
             "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\n"
             "  Goto = 12\n  Delete = 7\n  Delete = 1 from 9\n",
             {{6, ProblemKind::MissingTarget, 1}, {7, ProblemKind::MissingTarget, 1}, {8, ProblemKind::MissingTarget, 1}}},
        Case{"references that hold no number",
             "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\n"
             "  Goto = two\n  Delete = 1 of 1\n  Gotox\n",
             {{6, ProblemKind::MissingTarget, 1}, {7, ProblemKind::MissingTarget, 1}, {8, ProblemKind::MissingTarget, 1}}},
        Case{"choice the decision lacks, choice from a spoken dialog",
             "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\n"
             "  Delete = 3 from 2\n  Delete = 1 from 1\nDialog2\n  Choice = 1\n    Text = Yes\n  Choice = 2\n    Text = No\n",
             {{6, ProblemKind::MissingChoice, 1}, {7, ProblemKind::ChoiceFromSpoken, 1}}},
        Case{"a reference inside a dialog placed in a choice names its own dialog",
             "Root\n  Config = /p.ini\nDialog1\n  Choice = 1\n    Text = Go\n    Dialog2\n      Type = Text\n"
             "      Speaker = Entity\n      Text = Off you go\n      Goto = 5\n",
             {{9, ProblemKind::MissingTarget, 2}}},
        Case{"texts the save cuts", kLong.c_str(), {{5, ProblemKind::TextTooLong, 1}}},
        Case{"characters the save replaces, cut part aside",
             "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = \xD0\x9F\xD1\x80\xD0\xB8\n"
             "Dialog2\n  Type = Text\n  Speaker = Player\n  Text = caf\xC3\xA9 \xE2\x82\xAC 5\n",
             {{5, ProblemKind::UnstorableCharacters, 1}}},
        Case{"decision without choices, spoken dialog without text, empty dialog",
             "Root\n  Config = /p.ini\nDialog1 #2\nDialog2\n  Type = Text\n  Speaker = Player\nDialog3\n"
             "Dialog4 #2\n  Note\n",
             {{2, ProblemKind::DecisionWithoutChoices, 1},
              {3, ProblemKind::SpokenWithoutText, 2},
              {6, ProblemKind::SpokenWithoutText, 3},
              {7, ProblemKind::DecisionWithoutChoices, 4}}},
        Case{"choices without text",
             "Root\n  Config = /p.ini\nDialog1\n  Choice = 1\n    Text = Fine\n  Choice = 2\n    Text = \n"
             "  Choice = 3\n  Choice = 4\n    Dialog2\n      Type = Text\n      Speaker = Player\n      Text = x\n",
             {{5, ProblemKind::ChoiceWithoutText, 1},
              {7, ProblemKind::ChoiceWithoutText, 1},
              {8, ProblemKind::ChoiceWithoutText, 1}}},
        Case{"several problems on one node keep their order",
             "Root\nDialog1\n  Type = Text\n  Speaker = Player\n  Goto = 4\n",
             {{0, ProblemKind::NoConfiguration, 0},
              {1, ProblemKind::SpokenWithoutText, 1},
              {4, ProblemKind::MissingTarget, 1}}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "root alone"
        // becomes "root_alone". Two case names that differ only in punctuation would collide. The
        // cast matters because isalnum is undefined for negative char values.
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(ConversationCheck, MessagesNameWhatIsWrong)
{
    const core::DialogTree tree = fromOutline(
        "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = caf\xC3\xA9 \xD0\x96 \xE4\xB8\xAD\n"
        "  Goto = 12\n  Delete = 3 from 2\n  Delete = 1 from 1\nDialog2\n  Choice = 1\n    Text = Yes\n");
    core::CheckOptions options;
    options.checkFiles = false;
    const auto problems = core::checkConversation(tree, options);
    ASSERT_EQ(problems.size(), 4u);
    // The é is not listed, since Windows-1252 has it; the message names just the two characters
    // that would be lost.
    EXPECT_EQ(problems[0].message,
              "characters a conversation file cannot hold (\xD0\x96 \xE4\xB8\xAD): the save writes \"?\"");
    EXPECT_EQ(problems[1].message, "Goto = 12: there is no Dialog12");
    EXPECT_EQ(problems[2].message, "Delete = 3 from 2: Dialog2 has no choice 3");
    EXPECT_EQ(problems[3].message, "Delete = 1 from 1: Dialog1 is a spoken dialog, not a decision");
}

TEST(ConversationCheck, AReferenceKeptOnADeletedDialogIsAProblemOfItsOwn)
{
    const core::DialogTree tree = fromOutline(kClean);
    // Dialog2 exists, so without this set the reference would pass as sound. The set marks the
    // reference node, not the dialog it names, which is how a number later taken by another dialog
    // can still be reported.
    std::unordered_set<const core::DialogNode*> deleted{tree.nodeAt(6)};  // Goto = 2, which resolves
    core::CheckOptions options;
    options.checkFiles = false;
    // The options hold only a pointer, so the set must live until the check is done.
    options.deletedTargets = &deleted;
    const auto problems = core::checkConversation(tree, options);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].index, 6);
    EXPECT_EQ(problems[0].kind, ProblemKind::DeletedTarget);
    EXPECT_EQ(problems[0].message, "Goto = 2: the dialog it named was deleted");
}

TEST(ConversationCheck, KindsHaveStableNames)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(core::problemKindName(ProblemKind::MissingTarget), "missing-target");
    EXPECT_STREQ(core::problemKindName(ProblemKind::ChoiceFromSpoken), "choice-from-spoken");
    EXPECT_STREQ(core::problemKindName(ProblemKind::MissingProjectFile), "missing-project-file");
    EXPECT_STREQ(core::problemKindName(ProblemKind::SpokenWithoutSpeaker), "spoken-without-speaker");
    EXPECT_STREQ(core::problemKindName(ProblemKind::SpokenWithSeveralTexts), "spoken-with-several-texts");
    EXPECT_STREQ(core::problemKindName(ProblemKind::SpokenWithoutType), "spoken-without-type");
    EXPECT_STREQ(core::problemKindName(ProblemKind::RootMissing), "root-missing");
    EXPECT_STREQ(core::problemKindName(ProblemKind::NoDialog), "no-dialog");
}

// ------------------------------------------------------------------ files

class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        set("Font", "Textboxfont", "Arial#12");  // no file, and none needed
        // The Config node is node 1, which is why problems with the configuration and the files it
        // names carry index 1 in these tests.
        tree = fromOutline("Root\n  Config = " + ini + "\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = Hi\n");
    }
    // Leaves checkFiles at its default and gives the program folder, so both the files named in
    // the configuration and the runtime files are looked for.
    std::vector<core::Problem> check()
    {
        core::CheckOptions options;
        options.programFolder = program;
        return core::checkConversation(tree, options);
    }
    // Writes the change through to the file on disk, because the check reads the configuration
    // from its path and would not see a change held in memory. The other entries are loaded first
    // and so kept.
    void set(const char* section, const char* key, const std::string& value)
    {
        core::IniDocument doc = core::IniDocument::openForUpdate(ini);
        doc.writeString(section, key, value);
        doc.saveTo(ini);
    }

    // The order of these members matters, as they are initialised from top to bottom: files is
    // built from tmp, and program and ini are references into files.
    ScratchFolder tmp;
    scratch::GeneratorFiles files{tmp};
    const std::string& program = files.program;
    const std::string& ini = files.ini;
    core::DialogTree tree;
};

TEST_F(CheckFiles, EverythingInPlaceGivesNoProblem) { EXPECT_TRUE(check().empty()); }

TEST_F(CheckFiles, AMissingPanelConfigIsOneProblemAndItsEntriesAreNotGuessed)
{
    // With the configuration gone, its entries cannot be known. One problem for the file is
    // expected, not one more for each picture it would have named.
    std::filesystem::remove(ini);
    const auto problems = check();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ProblemKind::MissingPanelConfig);
    EXPECT_EQ(problems[0].index, 1);
    EXPECT_EQ(problems[0].message, "the PanelConfig " + ini + " does not exist");
}

TEST_F(CheckFiles, EveryMissingRequiredFileIsListedNotOnlyTheFirst)
{
    std::filesystem::remove(tmp.file("pics/choiceup.bmp"));
    set("Appearance", "nextover", "");
    // Three different faults: a named file that is gone, an entry that names nothing, and a
    // runtime file missing from the program folder. The entries of the configuration are reported
    // before the runtime file.
    std::filesystem::remove(program + "/bin/PanelEvent.wdl");
    const auto problems = check();
    ASSERT_EQ(problems.size(), 3u);
    for (const auto& p : problems) {
        EXPECT_EQ(p.kind, ProblemKind::MissingProjectFile);
        EXPECT_EQ(p.index, 1);
    }
    EXPECT_EQ(problems[0].message,
              "[Appearance] choiceup: " + tmp.file("pics/choiceup.bmp") + " does not exist; Generate Project needs it");
    EXPECT_EQ(problems[1].message, "[Appearance] nextover names no file; Generate Project needs one");
    EXPECT_NE(problems[2].message.find("PanelEvent.wdl is missing from the program folder"), std::string::npos);
}

TEST_F(CheckFiles, AvatarPicturesAreRequiredOnlyWhenAvatarsAreOn)
{
    set("CharacterTextBox", "EntityImage", tmp.file("pics/nobody.bmp"));
    // EntityImage already names a missing file here, but that does not count while avatars are
    // off.
    EXPECT_TRUE(check().empty());
    set("CharacterTextBox", "AvatarEnabled", "1");
    const auto problems = check();
    ASSERT_EQ(problems.size(), 2u);  // EntityImage names a missing file, PlayerImage none
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(problems[0].message.rfind("[CharacterTextBox] EntityImage: ", 0), 0u) << problems[0].message;
    EXPECT_EQ(problems[1].message, "[CharacterTextBox] PlayerImage names no file; Generate Project needs one");
}

TEST_F(CheckFiles, RuntimeFilesAreLookedForOnlyWithAProgramFolder)
{
    std::filesystem::remove_all(program + "/bin");
    // Emptying the folder gives two problems, both for runtime files. With no programFolder set,
    // the same tree gives none, because there is no place to look for them.
    EXPECT_EQ(check().size(), 2u);
    core::CheckOptions options;
    EXPECT_TRUE(core::checkConversation(tree, options).empty());
}

TEST_F(CheckFiles, WhatGenerateProjectRefusesIsReportedWithTheGeneratorsWords)
{
    // The file exists, so the check for missing files passes and it is the content that must be
    // refused, both as a picture and as a font.
    const std::string privateFile = tmp.put("home/.bashrc", "alias ls='ls --color'\n");
    set("Appearance", "bgimage", privateFile);
    set("Font", "Textboxfont", privateFile);
    set("Main", "Starton", "Click = on; exec(\"calc\"); my.x");
    core::CheckOptions options;
    options.programFolder = program;
    // The quotes and parentheses in the name are what makes it unusable. The expected messages are
    // built from the bare file name, so the folder must not appear in the problem's text.
    options.documentPath = tmp.file("a\");exec(\"calc\");x.dlg");
    const std::vector<core::Problem> problems = core::checkConversation(tree, options);

    // The generator stops at the first of them, with the same words and a "!".
    core::IniDocument config = core::IniDocument::readFile(ini);
    // Asks the generator's own check for the same inputs, so the two cannot drift apart in wording
    // or order. The literal messages further down then pin the words themselves.
    const auto expected = core::projectInputProblems(core::projectSources(config, ini, program),
                                                     core::startOnValue(config), "a\");exec(\"calc\");x.dlg");
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(problems.size(), 4u);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].kind, ProblemKind::UnusableProjectInput);
        EXPECT_EQ(problems[i].index, 1);
        EXPECT_EQ(problems[i].message, expected[i].message);
    }
    EXPECT_EQ(problems[0].message,
              "[Appearance] bgimage names \"" + privateFile + "\", which is not a picture the kit can read");
    EXPECT_EQ(problems[1].message, "[Font] Textboxfont names \"" + privateFile
                                       + "\", which is neither a font file nor a glyph sheet the kit can read");
    EXPECT_EQ(problems[2].message, "[Main] Starton is \"Click = on; exec(\"calc\"); my.x\"; it must be Click or Scan");
    EXPECT_EQ(problems[3].message.rfind("The conversation's file name \"a\");exec(\"calc\");x.dlg\" cannot stand", 0),
              0u);
    EXPECT_STREQ(core::problemKindName(ProblemKind::UnusableProjectInput), "unusable-project-input");
}

// ------------------------------------------------------------------ the save's changes

TEST(SaveChanges, CountsEveryTextTheSaveCutsOrChangesAndListsTheFirst)
{
    // The limit of 255 characters counts the whole node text: "Text = " takes 7, which leaves 248
    // for the words. Dialog5 has 247 + 1 = 248 and fits, Dialog6 has 249 and loses its last
    // character. Dialog4 is both cut and changed but counts once.
    const core::DialogTree tree = fromOutline(
        "Root\n  Config = /p.ini\nDialog1\n  Type = Text\n  Speaker = Player\n  Text = \xD0\x96\n"
        "Dialog2\n  Type = Text\n  Speaker = Player\n  Text = " + std::string(300, 'x') + "\n"
        "Dialog3\n  Type = Text\n  Speaker = Player\n  Text = caf\xC3\xA9\n"
        "Dialog4\n  Type = Text\n  Speaker = Player\n  Text = \xE4\xB8\xAD" + std::string(260, 'y') + "\n"
        "Dialog5\n  Type = Text\n  Speaker = Player\n  Text = " + std::string(247, 'z') + "\xE4\xB8\xAD\n"
        "Dialog6\n  Type = Text\n  Speaker = Player\n  Text = " + std::string(248, 'z') + "\xE4\xB8\xAD\n");
    // Dialog3's é fits Windows-1252; Dialog5's 中 is the 255th character and replaced;
    // Dialog6's is the 256th and only cut away.
    const core::SaveChanges changes = core::textsChangedBySave(tree, 2);
    // The 2 passed to textsChangedBySave bounds only the list. The count still covers all five
    // texts: those of Dialog1, 2, 4, 5 and 6.
    EXPECT_EQ(changes.count, 5);
    ASSERT_EQ(changes.first.size(), 2u);
    EXPECT_EQ(changes.first[0].index, 5);
    EXPECT_EQ(changes.first[0].dialog, 1);
    EXPECT_FALSE(changes.first[0].shortened);
    EXPECT_TRUE(changes.first[0].replaced);
    EXPECT_EQ(changes.first[1].index, 9);
    EXPECT_TRUE(changes.first[1].shortened);
    EXPECT_FALSE(changes.first[1].replaced);
}

TEST(SaveChanges, TextsWithinTheFormatChangeNothing)
{
    // Exactly 248 characters after "Text = ", the longest text that is kept whole, along with é
    // and €, which Windows-1252 can hold.
    const core::DialogTree tree = fromOutline(std::string(kClean) + "Dialog4\n  Type = Text\n  Speaker = Player\n  Text = "
                                              + std::string(248, 'q') + "\n  Call = caf\xC3\xA9 \xE2\x82\xAC\n");
    EXPECT_EQ(core::textsChangedBySave(tree).count, 0);
}

// A fit that notes what it was asked and finds a problem in every text holding "LONG".
class NotingFit : public core::PanelTextFit {
public:
    // Mutable because the overrides are const, yet each call has to be noted. The order of the
    // entries is the order of the calls.
    mutable std::vector<std::string> asked;
    void spokenText(std::string_view text, bool player, std::vector<core::FitIssue>& issues) const override
    {
        asked.push_back(std::string(player ? "player: " : "entity: ") + std::string(text));
        if (text.find("LONG") != std::string_view::npos)
            issues.push_back({core::FitKind::LineTooWide, "too wide"});
    }
    // place counts from 0, and followed says whether another choice comes after this one. The
    // first of two choices is noted as "choice 0+", the second as "choice 1".
    void choiceText(std::string_view text, int place, bool followed, std::vector<core::FitIssue>& issues) const override
    {
        asked.push_back("choice " + std::to_string(place) + (followed ? "+" : "") + ": " + std::string(text));
        if (text.find("LONG") != std::string_view::npos) {
            // Two issues for one text, to show that each becomes a problem of its own and that
            // their order is kept.
            issues.push_back({core::FitKind::ChoiceTooWide, "wider"});
            issues.push_back({core::FitKind::MissingGlyph, "no glyph"});
        }
    }
};

TEST(CheckFit, SpokenAndChoiceTextsAreMeasuredWhereTheyAreShown)
{
    const core::DialogTree tree = fromOutline(R"(Root
  Config = /panel.ini
Dialog1
  Type = Text
  Speaker = Player
  Text = A LONG line\nand a short one
  Text = a second text is never shown
Dialog2
  Type = Text
  Speaker = Entity
  Text = Pass.
Dialog3
  Choice = 1
    Text = Yes
    Dialog4
      Type = Text
      Speaker = Entity
      Text = LONG too
  Choice = 2
    Text = A LONG no
Dialog5
  Type = Text
  Text = nobody speaks
)");
    NotingFit fit;
    core::CheckOptions options;
    options.checkFiles = false;
    options.fit = &fit;
    const std::vector<core::Problem> found = core::checkConversation(tree, options);
    // The calls follow the tree, so the dialog inside the first choice is measured before the
    // second choice. Only the first text of Dialog1 is asked about, and Dialog5, which has no
    // speaker, is measured as the entity's. The raw string keeps the backslash and the n as two
    // characters, and they reach the fit unsplit.
    EXPECT_EQ(fit.asked, (std::vector<std::string>{"player: A LONG line\\nand a short one", "entity: Pass.",
                                                   "choice 0+: Yes", "entity: LONG too", "choice 1: A LONG no",
                                                   "entity: nobody speaks"}));
    // Dialog1 with its second text and Dialog5 without a speaker are problems of their own.
    ASSERT_EQ(found.size(), 6u);
    // A problem with the dialog's make-up points at the dialog node, 2, while one found by the fit
    // points at the text node, 5.
    EXPECT_EQ(found[0].index, 2);
    EXPECT_EQ(found[0].kind, ProblemKind::SpokenWithSeveralTexts);
    EXPECT_EQ(found[1].index, 5);
    EXPECT_EQ(found[1].kind, ProblemKind::LineTooWide);
    EXPECT_EQ(found[1].dialog, 1);
    EXPECT_EQ(found[1].message, "too wide");
    EXPECT_EQ(found[2].index, 17);
    // The text belongs to the innermost dialog around it, Dialog4, although that sits in a choice
    // of Dialog3. A choice's own text, as at node 19, belongs to the decision.
    EXPECT_EQ(found[2].dialog, 4);
    EXPECT_EQ(found[3].index, 19);
    EXPECT_EQ(found[3].kind, ProblemKind::ChoiceTooWide);
    EXPECT_EQ(found[3].dialog, 3);
    EXPECT_EQ(found[4].kind, ProblemKind::MissingGlyph);
    EXPECT_STREQ(core::problemKindName(found[4].kind), "missing-glyph");
    EXPECT_EQ(found[5].kind, ProblemKind::SpokenWithoutSpeaker);

    // Without a fit nothing is measured.
    options.fit = nullptr;
    const std::vector<core::Problem> unmeasured = core::checkConversation(tree, options);
    // What remains are the two problems that come from the tree alone.
    ASSERT_EQ(unmeasured.size(), 2u);
    EXPECT_EQ(unmeasured[0].kind, ProblemKind::SpokenWithSeveralTexts);
    EXPECT_EQ(unmeasured[1].kind, ProblemKind::SpokenWithoutSpeaker);
}

} // namespace
