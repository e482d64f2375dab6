// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ConversationStatistics.h"

#include "TreeFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Words as runs between blanks: the counts below were made by hand with that rule (the
// programs count at Unicode word boundaries, which agrees on these texts).
std::size_t blankSeparated(std::string_view text)
{
    std::size_t n = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool blank = c == ' ';
        // Adds 1 where a run of other characters begins: "Hello there" counts at the H and at the
        // t. Only ' ' is a blank here, so the 3 words expected of "Go away!\r\nNow." need the line
        // break gone or turned into a blank before the text gets here.
        n += !blank && !inWord;
        inWord = !blank;
    }
    return n;
}

// The total is the speakers' figures and the choice texts added up: in the decision case 12 + 12 +
// 9 gives 33 characters. The order of the speakers counts in the comparison.
struct Expected {
    std::size_t dialogs, decisions, choices;
    std::vector<std::tuple<std::string, std::size_t, std::size_t, std::size_t>> speakers;  // lines, words, characters
    core::TextFigures choiceTexts, total;
    std::size_t longest;
    std::int64_t longestDialog;
    std::string longestText;
    std::vector<std::int64_t> unreachable;
};

struct StatsCase {
    const char* name;
    std::function<void(core::DialogTree&)> build;
    Expected expected;
};

// Hangs a spoken dialog of the entity below the node whose text is `choice`, which must be in the
// tree already. The counter is set to the number so that dialogs added afterwards go on from it:
// after 3 come Dialog4 and Dialog5.
void nestedDialog(core::DialogTree& t, const std::string& choice, std::int64_t number, const std::string& text)
{
    core::DialogNode* c = fixtures::find(t, choice);
    t.setDialogCounter(number);
    core::DialogNode* d = t.addChild(c, core::grammar::dialogText(number));
    t.addChild(d, core::grammar::typeText());
    t.addChild(d, core::grammar::speakerText(false));
    t.addChild(d, core::grammar::spokenText(text));
}

class ConversationStatistics : public ::testing::TestWithParam<StatsCase> {};

TEST_P(ConversationStatistics, CountsAsByHand)
{
    core::DialogTree t;
    fixtures::addRoot(t);
    GetParam().build(t);
    const core::ConversationFigures f = core::countConversation(t, blankSeparated);
    const Expected& e = GetParam().expected;
    EXPECT_EQ(f.dialogs, e.dialogs);
    EXPECT_EQ(f.decisions, e.decisions);
    EXPECT_EQ(f.choices, e.choices);
    // Flattened into tuples so that one comparison covers the names, their order and the figures.
    std::vector<std::tuple<std::string, std::size_t, std::size_t, std::size_t>> speakers;
    for (const core::SpeakerFigures& s : f.speakers)
        speakers.emplace_back(s.speaker, s.spoken.lines, s.spoken.words, s.spoken.characters);
    EXPECT_EQ(speakers, e.speakers);
    EXPECT_EQ(f.choiceTexts.lines, e.choiceTexts.lines);
    EXPECT_EQ(f.choiceTexts.words, e.choiceTexts.words);
    EXPECT_EQ(f.choiceTexts.characters, e.choiceTexts.characters);
    EXPECT_EQ(f.total.lines, e.total.lines);
    EXPECT_EQ(f.total.words, e.total.words);
    EXPECT_EQ(f.total.characters, e.total.characters);
    EXPECT_EQ(f.longestLine.characters, e.longest);
    EXPECT_EQ(f.longestLine.dialog, e.longestDialog);
    EXPECT_EQ(f.longestLine.text, e.longestText);
    EXPECT_EQ(f.unreachable, e.unreachable);
}

INSTANTIATE_TEST_SUITE_P(
    Conversations, ConversationStatistics,
    ::testing::Values(
        StatsCase{"Empty", [](core::DialogTree&) {}, {0, 0, 0, {}, {}, {}, 0, 0, "", {}}},
        StatsCase{"TwoSpeakers",
                  [](core::DialogTree& t) {
                      // The line break counts as no character, so the second text has 8 + 4 = 12.
                      // The longest line is measured between breaks, which is why "Hello there"
                      // with 11 wins over 8 and 4.
                      fixtures::addSpoken(t, "Hello there");
                      fixtures::addSpoken(t, "Go away!\r\nNow.", nullptr, false);
                  },
                  {2, 0, 0, {{"Player", 1, 2, 11}, {"Entity", 1, 3, 12}}, {}, {2, 5, 23}, 11, 1, "Hello there", {}}},
        StatsCase{"DecisionGotoAndAnUnreachableDialog",
                  [](core::DialogTree& t) {
                      // "Hi" is Dialog1, the decision 2, "Fine then" 3, "Bye" 4 and "Never seen"
                      // 5. The goto of "Bye" leads back to 1, so nothing reaches 5; its words are
                      // counted all the same.
                      fixtures::addSpoken(t, "Hi");
                      fixtures::addDecision(t, {"Yes", "No way"});
                      nestedDialog(t, "Choice = 1", 3, "Fine then");
                      core::DialogNode* d4 = fixtures::addSpoken(t, "Bye", nullptr, false);
                      t.addChild(d4, core::grammar::gotoText(1));
                      fixtures::addSpoken(t, "Never seen");
                  },
                  {5, 1, 2, {{"Player", 2, 3, 12}, {"Entity", 2, 3, 12}}, {2, 3, 9}, {6, 9, 33}, 10, 5, "Never seen", {5}}},
        StatsCase{"GotoToNoDialog",
                  [](core::DialogTree& t) {
                      // The goto names no dialog, so the play gets no further than Dialog1, and 2
                      // and 3 are unreachable. Their texts still count: 5 + 1 + 3 = 9 characters.
                      core::DialogNode* d1 = fixtures::addSpoken(t, "A b c");
                      t.addChild(d1, core::grammar::gotoText(9));
                      fixtures::addSpoken(t, "d");
                      fixtures::addSpoken(t, "\xC3\xA9t\xC3\xA9");  // two-byte letters count once
                  },
                  {3, 0, 0, {{"Player", 3, 5, 9}}, {}, {3, 5, 9}, 5, 1, "A b c", {2, 3}}},
        StatsCase{"ChoiceWithoutDialogGoesOnAfterTheDecision",
                  [](core::DialogTree& t) {
                      // The choice holds no dialog, so picking it leads on to Dialog2, which is
                      // therefore reachable.
                      fixtures::addDecision(t, {"Go"});
                      fixtures::addSpoken(t, "After");
                  },
                  {2, 1, 1, {{"Player", 1, 1, 5}}, {1, 1, 2}, {2, 2, 7}, 5, 2, "After", {}}}),
    [](const ::testing::TestParamInfo<StatsCase>& info) { return std::string(info.param.name); });

TEST(ConversationStatistics, TotalsAddFilesAndKeepTheLongerLine)
{
    core::DialogTree a, b;
    fixtures::addRoot(a);
    fixtures::addRoot(b);
    fixtures::addSpoken(a, "One two");
    fixtures::addSpoken(b, "Three four five", nullptr, false);
    fixtures::addSpoken(b, "x");
    core::ConversationFigures fa = core::countConversation(a, blankSeparated);
    core::ConversationFigures fb = core::countConversation(b, blankSeparated);
    // The names have to be set before addFigures(), which passes the file's name on to the longest
    // line of the total.
    fa.name = "a.dlg";
    fb.name = "b.dlg";
    core::ConversationFigures total;
    core::addFigures(total, fa);
    core::addFigures(total, fb);
    EXPECT_EQ(total.dialogs, 3u);
    EXPECT_EQ(total.total.words, 6u);
    // The player speaks in both files and is merged by name into one entry with 2 lines; the
    // entity is the other.
    ASSERT_EQ(total.speakers.size(), 2u);
    EXPECT_EQ(total.speakers[0].speaker, "Player");
    EXPECT_EQ(total.speakers[0].spoken.lines, 2u);
    EXPECT_EQ(total.longestLine.text, "Three four five");
    EXPECT_EQ(total.longestLine.name, "b.dlg");
}

} // namespace
