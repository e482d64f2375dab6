// SPDX-License-Identifier: GPL-3.0-or-later
// The reading rules of a play: small conversations and the screens each path shows.
#include "core/ConversationPlayer.h"

#include "core/NodeGrammar.h"
#include "tests/core/ConversationOutline.h"

#include <gtest/gtest.h>

#include <sstream>

using core::ConversationPlayer;
using core::PlayScreen;
using kittest::conversation;

namespace {

// Walks the whole tree and keeps the first node whose text equals `text` exactly, or gives null
// when none does. The check on `hit` keeps a later node with the same text from replacing it.
const core::DialogNode* nodeWithText(const core::DialogTree& t, const std::string& text)
{
    const core::DialogNode* hit = nullptr;
    t.forEach([&](const core::DialogNode* n) {
        if (!hit && n->text() == text)
            hit = n;
    });
    return hit;
}

// One word per screen: "3" a spoken Dialog3, "4?1,3" the decision Dialog4 showing choices 1
// and 3, "end", "stop".
std::string word(const PlayScreen& s)
{
    switch (s.kind) {
    case PlayScreen::Kind::Spoken:
        return std::to_string(s.number);
    case PlayScreen::Kind::Decision: {
        // Writes the choices' own numbers, not their places: the decision Dialog3 whose choice 1
        // was removed gives "3?2". The comma goes before each choice but the first.
        std::string w = std::to_string(s.number) + "?";
        for (std::size_t i = 0; i < s.choices.size(); ++i)
            w += (i ? "," : "") + std::to_string(s.choices[i].number);
        return w;
    }
    case PlayScreen::Kind::End:
        return "end";
    case PlayScreen::Kind::Stopped:
        return "stop";
    }
    return "?";
}

// Plays the moves ("n" next, "1".."9" the choice at that place among those shown, "b" back,
// "r" restart) and returns the screens shown, the first included. A move the screen does
// not take leaves "-" and the screen as it was.
std::string play(ConversationPlayer& p, const std::string& moves)
{
    // The screen the player stands on comes first, so a second play() on the same player repeats
    // the last screen of the one before: "1 3", then "3 5".
    std::string shown = word(p.screen());
    std::istringstream in(moves);
    std::string m;
    while (in >> m) {
        bool taken = false;
        // A move other than "n", "b" and "r" goes through std::stoi, which throws if it is no
        // number. choose() counts places from 0, so "1" is passed as 0 and picks the first choice
        // shown.
        if (m == "n")
            taken = p.next();
        else if (m == "b")
            taken = p.back();
        else if (m == "r")
            taken = (p.restart(), true);
        else
            taken = p.choose(std::size_t(std::stoi(m) - 1));
        // With two choices shown, "3 n 2" gives "1?1,2 - - end": 3 lies past the last choice, a
        // decision does not take a next, and 2 is taken.
        shown += taken ? " " + word(p.screen()) : " -";
    }
    return shown;
}

// A decision of two choices, each holding dialogs, between two spoken dialogs.
const char* const kTwoChoices = R"(
E: a
?
  1: yes
    E: c
    E: d
  2: no
    E: e
E: f)";

// A decision inside the first choice of another.
const char* const kNested = R"(
?
  1: in
    E: b
    ?
      1: deeper
        E: d
      2: out
  2: away
    E: f
E: g)";

// `screens` is the exact string play() has to return for `moves`, first screen included. `name`
// becomes part of the test's name, so it must stay unique once its blanks and punctuation have
// turned into underscores.
struct Row {
    const char* name;
    const char* outline;
    const char* moves;
    const char* screens;
};

// The raw strings open with a line break; conversation() skips that empty line. Dialogs are
// numbered from the top down, nested ones included: in kTwoChoices the decision is 2, c and d are
// 3 and 4, e is 5 and f is 6, so "n 1 n n n" passes from 4 to 6. A dialog added to an outline
// shifts the numbers below it, and the gotos, deletes and screens of that row have to follow.
const Row kRows[] = {
    {"one after the other to the end", R"(
E: a
P: b
E: c)", "n n n n", "1 2 3 end -"},
    {"a goto jumps ahead", R"(
E: a
  Goto = 3
E: b
E: c)", "n n", "1 3 end"},
    {"a goto back plays the dialogs again", R"(
E: a
E: b
  Goto = 1)", "n n n", "1 2 1 2"},
    {"first choice: its dialogs, then after the decision", kTwoChoices, "n 1 n n n", "1 2?1,2 3 4 6 end"},
    {"second choice of the same decision", kTwoChoices, "n 2 n n", "1 2?1,2 5 6 end"},
    {"a choice without dialogs goes on after the decision", R"(
E: a
?
  1: nothing here
  2: more
    E: c
E: d)", "n 1 n", "1 2?1,2 4 end"},
    {"nested decisions: the inner choice without dialogs leaves both", kNested, "1 n 2 n", "1?1,2 2 3?1,2 6 end"},
    {"nested decisions: the inner choice's dialog, then after the outer decision", kNested, "1 n 1 n n", "1?1,2 2 3?1,2 4 6 end"},
    {"a decision at the end of a choice ends it with the conversation", R"(
E: a
?
  1: one
    ?
      1: x
      2: y)", "n 1 2", "1 2?1 3?1,2 end"},
    {"a removed dialog is passed over", R"(
E: a
  Delete = 2
E: b
E: c)", "n n", "1 3 end"},
    {"a goto to a removed dialog goes on after it", R"(
E: a
  Delete = 3
  Goto = 3
E: b
E: c
E: d)", "n n", "1 4 end"},
    {"a removed choice is not shown; the number key picks by place", R"(
E: a
  Delete = 1 from 2
?
  1: one
    E: c
  2: two
    E: d
  3: three
    E: e)", "n 1", "1 2?2,3 4"},
    {"a decision whose every choice was removed is passed over", R"(
E: a
  Delete = 1 from 2
  Delete = 2 from 2
?
  1: one
  2: two
E: d)", "n n", "1 3 end"},
    {"a dialog that removes itself is passed over when the play comes back", R"(
E: a
E: b
  Delete = 2
  Goto = 1)", "n n n n", "1 2 1 end -"},
    {"a removed dialog inside a choice: the next one of the choice", R"(
E: a
  Delete = 3
?
  1: one
    E: c
    E: d
E: e)", "n 1 n", "1 2?1 4 5"},
    {"a goto to a decision shows it", R"(
?
  1: one
    E: b
      Goto = 1
E: c)", "1 n 1", "1?1 2 1?1 2"},
    {"a goto to a dialog that does not exist stops the play", R"(
E: a
  Goto = 9
E: b)", "n n", "1 stop -"},
    {"a goto without a number stops the play", R"(
E: a
  Goto = x)", "n", "1 stop"},
    {"a dialog without a text shows nothing and follows its goto", R"(
E: a
S:
  Goto = 4
E: c
E: d)", "n n", "1 4 end"},
    {"a dialog without a text and without a goto goes on to the next", R"(
E: a
S:
E: c)", "n n", "1 3 end"},
    {"a loop of gotos that shows nothing stops the play", R"(
E: a
S:
  Goto = 3
S:
  Goto = 2)", "n n", "1 stop -"},
    {"a loop that removes something goes round once more, then stops", R"(
E: a
S:
  Delete = 4
  Goto = 3
S:
  Goto = 2
E: d)", "n", "1 stop"},
    {"back goes one step at a time, and not before the start", R"(
E: a
?
  1: one
    E: c
E: d)", "n 1 b b b n 1 n", "1 2?1 3 2?1 1 - 2?1 3 4"},
    {"back from the end and from a stop", R"(
E: a
  Goto = 7)", "n b n", "1 stop 1 stop"},
    {"restart begins again", R"(
E: a
E: b)", "n n r", "1 2 end 1"},
    {"no dialog at all", R"(
Config = C:\panel.ini)", "n", "stop -"},
    {"the choice keys beyond the shown choices do nothing", R"(
?
  1: one
  2: two)", "3 n 2", "1?1,2 - - end"},
};

class ReadingRules : public ::testing::TestWithParam<Row> {};

TEST_P(ReadingRules, ScreensShown)
{
    const Row& row = GetParam();
    const core::DialogTree tree = conversation(row.outline);
    // Screens hand out pointers to nodes of the tree, so the tree is declared first and outlives
    // the player.
    ConversationPlayer player(tree);
    player.start();
    EXPECT_EQ(play(player, row.moves), row.screens);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadingRules, ::testing::ValuesIn(kRows), [](const auto& info) {
    std::string name;
    // googletest takes only letters, digits and underscores in these names: "a goto jumps ahead"
    // becomes "a_goto_jumps_ahead". The cast is needed because std::isalnum is undefined for a
    // negative char.
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// ------------------------------------------------------------------ what a screen holds

TEST(Play, SpokenScreensCarrySpeakerTextAndLines)
{
    // In a raw string \n stays a backslash and an n, so both sentences sit on one outline line and
    // make one text node.
    const core::DialogTree tree = conversation(R"(
E: Good evening.\nThe gate closes.
P: Thanks.)");
    ConversationPlayer p(tree);
    p.start();
    EXPECT_FALSE(p.screen().player);
    EXPECT_EQ(p.screen().text, "Good evening.\\nThe gate closes.");
    EXPECT_EQ(p.screen().textNode->text(), "Text = Good evening.\\nThe gate closes.");
    EXPECT_EQ(ConversationPlayer::lines(p.screen().text),
              (std::vector<std::string>{"Good evening.", "The gate closes."}));
    p.next();
    EXPECT_TRUE(p.screen().player);
    EXPECT_EQ(p.screen().dialog->text(), "Dialog2");
}

TEST(Play, LinesSplitOnlyAtBackslashN)
{
    EXPECT_EQ(ConversationPlayer::lines(""), std::vector<std::string>{""});
    EXPECT_EQ(ConversationPlayer::lines("a\\nb\\n"), (std::vector<std::string>{"a", "b", ""}));
    // A real line break and a lone backslash at the end are ordinary characters, so nothing is
    // split.
    EXPECT_EQ(ConversationPlayer::lines("a\nb\\"), std::vector<std::string>{"a\nb\\"});
    // The text is two backslashes and an n: the second backslash pairs with the n and splits, the
    // first is left over as a line of its own.
    EXPECT_EQ(ConversationPlayer::lines("\\\\n"), (std::vector<std::string>{"\\", ""}));
}

TEST(Play, DecisionScreensListTheirChoicesWithTexts)
{
    const core::DialogTree tree = conversation(R"(
?
  1: Can you take me across?
  2: Never mind.)");
    ConversationPlayer p(tree);
    p.start();
    ASSERT_EQ(p.screen().kind, PlayScreen::Kind::Decision);
    ASSERT_EQ(p.screen().choices.size(), 2u);
    EXPECT_EQ(p.screen().choices[0].text, "Can you take me across?");
    EXPECT_EQ(p.screen().choices[1].node->text(), "Choice = 2");
    // chooseNumber() goes by the choice's own number, where choose() goes by its place. Choice 2
    // holds no dialog and nothing follows the decision, so the play ends.
    EXPECT_TRUE(p.chooseNumber(2));
    EXPECT_EQ(p.screen().kind, PlayScreen::Kind::End);
    EXPECT_FALSE(p.chooseNumber(1));
}

TEST(Play, StartsAtTheDialogThatHoldsTheGivenNode)
{
    const core::DialogTree tree = conversation(R"(
E: a
?
  1: one
    E: c
      Call = F
E: d)");
    ConversationPlayer p(tree);
    // A node inside Dialog3 (its call) starts the play at Dialog3, whose actions run.
    const core::DialogNode* call = tree.nodeAt(tree.count() - 5);
    // Guards the count back from the end: after the call come only Dialog4 and its type, speaker
    // and text nodes, four in all, so the call is the fifth from the end. A line added below it in
    // the outline changes the 5.
    ASSERT_EQ(call->text(), "Call = F");
    p.start(call);
    EXPECT_EQ(play(p, "n r"), "3 4 3");
    // Dialog3's call ran at the start and again after the restart, yet one event is left: the
    // restart goes back to Dialog3, not Dialog1, and drops the events of the earlier pass.
    ASSERT_EQ(p.events().size(), 1u);
    EXPECT_EQ(p.startDialog()->text(), "Dialog3");
    // The root and nodes outside every dialog start at Dialog1.
    p.start(tree.firstTopLevel());
    EXPECT_EQ(word(p.screen()), "1");
}

TEST(Play, StoppedScreensNameTheGotoNode)
{
    const core::DialogTree missing = conversation(R"(
E: a
  Goto = 12)");
    ConversationPlayer p(missing);
    p.start();
    // The goto is followed only when the play leaves Dialog1, so the stop comes with this move and
    // not with start().
    p.next();
    EXPECT_EQ(p.screen().message, "Goto = 12 in Dialog1 names no dialog: there is no Dialog12. The play stops.");
    EXPECT_EQ(p.screen().culprit->text(), "Goto = 12");

    const core::DialogTree loop = conversation(R"(
E: a
  Goto = 2
S:
  Goto = 3
S:
  Goto = 2)");
    ConversationPlayer q(loop);
    q.start();
    q.next();
    // The play goes from 1 to 2, to 3 and to 2 again with no screen in between; the goto that
    // closes the ring is the one named.
    EXPECT_EQ(q.screen().message,
              "Goto = 2 in Dialog3 leads back to Dialog2, round a loop of gotos that shows nothing. The play stops.");
    // Compared by node and not by text, because Dialog1 holds a "Goto = 2" as well; the culprit is
    // Dialog3's, the last node of the tree.
    EXPECT_EQ(q.screen().culprit, loop.nodeAt(loop.count() - 1));
}

// ------------------------------------------------------------------ actions

TEST(Play, ActionsRunInOrderWhenShownAndBackUndoesThem)
{
    const core::DialogTree tree = conversation(R"(
E: a
  Set Short fare = 40
  Call = Pay, 40
  Set String mood = calm
E: b
  Set Short fare = 35
  Delete = 1 from 3
  Call = Smile
?
  1: one
    E: d
  2: two
    E: e)");
    ConversationPlayer p(tree);
    p.start();
    // Dialog1's actions ran as it was shown.
    ASSERT_EQ(p.variables().size(), 2u);
    EXPECT_EQ(p.variables()[0].name, "fare");
    EXPECT_EQ(p.variables()[0].type, "Short");
    EXPECT_EQ(p.variables()[0].value, "40");
    EXPECT_EQ(p.variables()[1].name, "mood");
    EXPECT_EQ(p.variables()[1].value, "calm");
    // Only the call leaves an event; the two Set actions show in the variables alone.
    ASSERT_EQ(p.events().size(), 1u);
    EXPECT_EQ(p.events()[0].text, "Pay, 40");
    EXPECT_EQ(p.events()[0].dialog, 1);

    p.next();
    // A second Set of the same name overwrites the entry where it stands and records the dialog
    // that did it.
    EXPECT_EQ(p.variables()[0].value, "35");
    EXPECT_EQ(p.variables()[0].dialog, 2);
    ASSERT_EQ(p.events().size(), 3u);
    EXPECT_EQ(p.events()[1].kind, core::PlayEvent::Kind::RemovedChoice);
    EXPECT_EQ(p.events()[1].text, "choice 1 of Dialog3 removed");
    EXPECT_EQ(p.events()[2].text, "Smile");
    p.next();
    EXPECT_EQ(word(p.screen()), "3?2");

    // Back twice: the decision's choice returns, the value and the events go back.
    p.back();
    // The first back only returns to Dialog2, whose delete still holds; this one undoes Dialog2's
    // actions.
    p.back();
    EXPECT_EQ(word(p.screen()), "1");
    EXPECT_EQ(p.variables()[0].value, "40");
    EXPECT_EQ(p.variables()[0].dialog, 1);
    EXPECT_EQ(p.variables().size(), 2u);
    EXPECT_EQ(p.events().size(), 1u);
    EXPECT_FALSE(p.removedChoice(nodeWithText(tree, "Choice = 1")));
    // Going forward must run Dialog2's actions anew, or choice 1 would show again.
    p.next();
    p.next();
    EXPECT_EQ(word(p.screen()), "3?2");
}

TEST(Play, BackRemovesVariablesAStepAddedAndRestoresRemovedDialogs)
{
    const core::DialogTree tree = conversation(R"(
E: a
S:
  Set Short seen = 1
  Delete = 4
E: c
E: d
E: e)");
    ConversationPlayer p(tree);
    p.start();
    EXPECT_EQ(play(p, "n"), "1 3");  // Dialog2 shows nothing, but its actions run
    EXPECT_EQ(p.variables().size(), 1u);
    EXPECT_TRUE(p.removedDialog(nodeWithText(tree, "Dialog4")));
    EXPECT_EQ(play(p, "n"), "3 5");
    // Dialog2 was never a screen, so there is no step that stops at it: the back from 3 to 1
    // undoes its Set and its Delete too.
    EXPECT_EQ(play(p, "b b"), "5 3 1");
    EXPECT_TRUE(p.variables().empty());
    EXPECT_TRUE(p.events().empty());
    EXPECT_FALSE(p.removedDialog(nodeWithText(tree, "Dialog4")));
    EXPECT_EQ(play(p, "n n n"), "1 3 5 end");
}

TEST(Play, DeletesThatNameNothingAreNotedAndRemoveNothing)
{
    const core::DialogTree tree = conversation(R"(
E: a
  Delete = 9
  Delete = 3 from 2
  Delete = 1 from 3
  Delete = x
?
  1: one
E: c)");
    ConversationPlayer p(tree);
    p.start();
    std::vector<std::string> texts;
    for (const core::PlayEvent& e : p.events()) {
        EXPECT_EQ(e.kind, core::PlayEvent::Kind::Note);
        texts.push_back(e.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Delete = 9: there is no Dialog9; nothing removed",
                         "Delete = 3 from 2: Dialog2 has no choice 3; nothing removed",
                         "Delete = 1 from 3: Dialog3 is a spoken dialog, not a decision; nothing removed",
                         "Delete = x: names no dialog number; nothing removed",
                     }));
    EXPECT_EQ(play(p, "n 1 n"), "1 2?1 3 end");
}

TEST(Play, MovesRecordNextAndTheChoiceNumbers)
{
    const core::DialogTree tree = conversation(R"(
E: a
  Delete = 1 from 2
?
  1: one
  2: two
  3: three)");
    ConversationPlayer p(tree);
    p.start();
    p.next();
    p.choose(1);  // the second shown: choice 3
    // A next is recorded as 0 and a choice by its own number, hence 3 although the place given was
    // 1.
    EXPECT_EQ(p.moves(), (std::vector<std::int64_t>{0, 3}));
    p.back();
    EXPECT_EQ(p.moves(), std::vector<std::int64_t>{0});
}

TEST(Play, ThePlayNeverChangesTheTree)
{
    const core::DialogTree tree = conversation(R"(
E: a
  Delete = 2
  Set Short x = 1
E: b
  Goto = 1)");
    std::vector<std::string> before;
    tree.forEach([&](const core::DialogNode* n) { before.emplace_back(n->text()); });
    // The texts alone would not show a change to something else in the tree, so the value of
    // unrecordedEdits() is compared too.
    const auto edits = tree.unrecordedEdits();
    ConversationPlayer p(tree);
    p.start();
    // Covers a delete that takes effect, a step back and a restart: showing Dialog1 removes
    // Dialog2, so each next leads straight to the end.
    play(p, "n b n r n");
    std::vector<std::string> after;
    tree.forEach([&](const core::DialogNode* n) { after.emplace_back(n->text()); });
    EXPECT_EQ(after, before);
    EXPECT_EQ(tree.unrecordedEdits(), edits);
}

} // namespace
