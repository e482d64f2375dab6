// SPDX-License-Identifier: GPL-3.0-or-later
#include "spelling/SpellingCheck.h"

#include "ScratchFolder.h"
#include "TreeFixtures.h"

#include "core/DialogFile.h"
#include "core/SafeFile.h"

#include <gtest/gtest.h>

namespace {

// KIT_TEST_DATA_DIR has to expand to a string literal, because the compiler joins it with
// "/spelling" as adjacent literals.
const std::string kDictionaries = KIT_TEST_DATA_DIR "/spelling";

// Cuts each span out of the text by byte offset and length, so a wrong span shows up as a wrong
// word. The copies stay valid after the text is gone.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    for (const spelling::WordSpan& w : spelling::splitWords(text))
        out.emplace_back(text.substr(w.offset, w.length));
    return out;
}

struct SplitCase {
    const char* text;
    std::vector<std::string> words;
};

class SplitWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitWords, FindsTheWordsOfAText)
{
    EXPECT_EQ(words(GetParam().text), GetParam().words) << GetParam().text;
}

// The "\\n" in these texts is a backslash followed by the letter n, two characters. Were only the
// backslash a separator, "\\nTeh\\n" would give "nTeh" and "n" instead of "Teh". Apostrophes,
// straight or typographic, stay inside a word but are stripped as quotes around it, and a run
// holding a digit, such as R2D2, is dropped whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, SplitWords,
    ::testing::Values(SplitCase{"Hello, world!", {"Hello", "world"}},
                      // a stored line break is no part of either word
                      SplitCase{"Hello\\nworld", {"Hello", "world"}}, SplitCase{"\\nTeh\\n", {"Teh"}},
                      SplitCase{"don't stop", {"don't", "stop"}}, SplitCase{"l\xE2\x80\x99homme", {"l\xE2\x80\x99homme"}},
                      SplitCase{"'quoted'", {"quoted"}}, SplitCase{"R2D2 and 40 coins", {"and", "coins"}},
                      SplitCase{"café—crème", {"café", "crème"}}, SplitCase{"well-known", {"well", "known"}},
                      SplitCase{"Привет мир", {"Привет", "мир"}}, SplitCase{"", {}}, SplitCase{"...", {}}));

TEST(Spelling, TheTestDictionaryIsFound)
{
    if (!spelling::available())
        GTEST_SKIP() << "built without Hunspell";
    // A folder that does not exist adds no language and does not fail the call.
    EXPECT_EQ(spelling::languagesIn({kDictionaries, "/no/such/folder"}), std::vector<std::string>{"xx_TEST"});
    spelling::SpellChecker checker;
    std::string why;
    EXPECT_FALSE(checker.open("yy_NONE", {kDictionaries}, &why));
    EXPECT_EQ(why, "there is no dictionary for yy_NONE");
    // The dictionary lies in the second folder, so open has to go on past the missing first one.
    EXPECT_TRUE(checker.open("xx_TEST", {"/no/such/folder", kDictionaries}));
}

TEST(Spelling, FindsTheMisspeltWordsOfSpokenAndChoiceTextsOnly)
{
    if (!spelling::available())
        GTEST_SKIP() << "built without Hunspell";
    core::DialogTree t;
    fixtures::addRoot(t);
    fixtures::addSpoken(t, "Teh cat sat\r\non teh mat.");
    fixtures::addDecision(t, {"Open the gaet", "Hello world"});
    core::DialogNode* d3 = fixtures::addSpoken(t, "The guard is at the gate.", nullptr, false);
    t.addChild(d3, "Call = Opne_gaet");  // actions and names are no words
    fixtures::addSpoken(t, "Caf\xC3\xA9 don't");
    spelling::SpellChecker checker;
    ASSERT_TRUE(checker.open("xx_TEST", {kDictionaries}));
    const std::vector<spelling::Misspelling> found = spelling::findMisspellings(t, checker);
    std::vector<std::string> messages;
    for (const spelling::Misspelling& m : found)
        messages.push_back(spelling::misspellingMessage(m) + " @" + std::to_string(m.index));
    // Comparing the whole list also proves what is absent: "Opne_gaet" in the action, the correct
    // choice "Hello world" and the accented "Café" must yield no entry. The index after @ is added
    // here because the message names only the dialog.
    EXPECT_EQ(messages, (std::vector<std::string>{"Spelling: 'Teh' in Dialog1 @4", "Spelling: 'teh' in Dialog1 @4",
                                                  "Spelling: 'gaet' in Dialog2 @7"}));
    // The offsets point into the node text.
    EXPECT_EQ(t.nodeAt(4)->text().substr(found[1].offset, found[1].length), "teh");
    EXPECT_EQ(checker.suggestions("Teh").front(), "The");
    EXPECT_EQ(checker.suggestions("gaet").front(), "gate");

    // Words judged once are not looked up again.
    const std::size_t lookups = checker.lookups();
    // The result is dropped on purpose, as only the lookup counter matters. It has to be the same
    // checker, since that is what remembers the verdicts.
    spelling::findMisspellings(t, checker);
    EXPECT_EQ(checker.lookups(), lookups);
}

TEST(Spelling, WordListAndIgnoredWordsCountAsRight)
{
    if (!spelling::available())
        GTEST_SKIP() << "built without Hunspell";
    scratch::ScratchFolder scratch;
    const std::string list = spelling::wordListPath(scratch.file("story.dlg"));
    EXPECT_EQ(list, scratch.file("story.words"));
    // The scratch folder is new, so no list exists yet: a missing file reads as an empty list, and
    // the first append creates it.
    EXPECT_TRUE(spelling::readWordList(list).empty());
    spelling::appendToWordList(list, "Zorblax");
    spelling::appendToWordList(list, "Ännchen");
    // The raw bytes are compared because readWordList would hide differences in line ends or a
    // byte order mark.
    std::string bytes;
    ASSERT_TRUE(core::readWholeFile(list, bytes));
    EXPECT_EQ(bytes, "Zorblax\n\xC3\x84nnchen\n");
    // Blank lines, CR LF line ends and a byte order mark are read past.
    ASSERT_TRUE(core::writeFileSafely(list, "\xEF\xBB\xBFZorblax\r\n\r\n  Grimsby \nÄnnchen"));
    EXPECT_EQ(spelling::readWordList(list), (std::vector<std::string>{"Zorblax", "Grimsby", "Ännchen"}));

    spelling::SpellChecker checker;
    ASSERT_TRUE(checker.open("xx_TEST", {kDictionaries}));
    // Asked before the list is set, so the later check also shows that setWordList overrides an
    // earlier "wrong" verdict. Qwerty does the same for ignore.
    EXPECT_FALSE(checker.correct("Zorblax"));
    checker.setWordList(spelling::readWordList(list));
    EXPECT_TRUE(checker.correct("Zorblax"));
    EXPECT_TRUE(checker.correct("Ännchen"));
    EXPECT_FALSE(checker.correct("zorblax"));  // the list's words as written
    EXPECT_FALSE(checker.correct("Qwerty"));
    checker.ignore("Qwerty");
    EXPECT_TRUE(checker.correct("Qwerty"));
}

TEST(Spelling, ProblemsMergeInTreeOrder)
{
    std::vector<core::Problem> checked(2);
    checked[0].index = 3;
    checked[0].message = "a";
    checked[1].index = 9;
    checked[1].message = "b";
    // Both inputs are in ascending index order. At index 3 they tie, and the checked problem "a"
    // has to come before the misspelling, giving 1, 3 (a), 3 (teh), 9, 12. The checked problems
    // never set a kind, so missing-target in the result is the default.
    std::vector<spelling::Misspelling> misspelt{{1, 1, 7, 3, "Teh"}, {3, 1, 7, 3, "teh"}, {12, 4, 7, 4, "gaet"}};
    std::vector<std::string> order;
    for (const core::Problem& p : spelling::mergeProblems(checked, misspelt))
        order.push_back(std::to_string(p.index) + ":" + core::problemKindName(p.kind) + ":" + p.message);
    EXPECT_EQ(order, (std::vector<std::string>{"1:spelling:Spelling: 'Teh' in Dialog1", "3:missing-target:a",
                                               "3:spelling:Spelling: 'teh' in Dialog1", "9:missing-target:b",
                                               "12:spelling:Spelling: 'gaet' in Dialog4"}));
    // "Text = " takes bytes 0 to 6, so offset 7 with length 3 covers exactly "Teh", and the rest
    // of the line stays as it was.
    EXPECT_EQ(spelling::replaceWord("Text = Teh cat", 7, 3, "The"), "Text = The cat");
}

} // namespace
