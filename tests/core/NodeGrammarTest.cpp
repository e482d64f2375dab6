// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Cp1252.h"
#include "core/NodeGrammar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace core;
using namespace core::grammar;

TEST(Grammar, KindTests)
{
    // The text and the expected answer of each test, in the order in which the loop below calls
    // them.
    struct Case {
        const char* text;
        bool root, dialogShort, dialog, choice, placementChoice, action, goTo;
    };
    // The tests differ in strictness, and the rows mark the borders. "Disco" and even "Di" pass
    // the short dialog test, while "D" is too short and "dialog1" has the wrong case. "Choice=2"
    // is a choice, but not for placement, which wants the space before the equals sign. A Goto is
    // an action as well.
    const Case cases[] = {
        {"Root", true, false, false, false, false, false, false},
        {"root", false, false, false, false, false, false, false},
        {"Dialog12", false, true, true, false, false, false, false},
        {"Disco", false, true, false, false, false, false, false},
        {"Di", false, true, false, false, false, false, false},
        {"D", false, false, false, false, false, false, false},
        {"", false, false, false, false, false, false, false},
        {"dialog1", false, false, false, false, false, false, false},
        {"Choice = 2", false, false, false, true, true, false, false},
        {"Choice=2", false, false, false, true, false, false, false},
        {"Call = f", false, false, false, false, false, true, false},
        {"Set Short a = 1", false, false, false, false, false, true, false},
        {"Goto = 3", false, false, false, false, false, true, true},
        {"Delete = 2 from 7", false, false, false, false, false, true, false},
        {"Text = Dialog", false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isRoot(c.text), c.root);
        EXPECT_EQ(isDialogShort(c.text), c.dialogShort);
        EXPECT_EQ(isDialog(c.text), c.dialog);
        EXPECT_EQ(isChoice(c.text), c.choice);
        EXPECT_EQ(isChoiceForPlacement(c.text), c.placementChoice);
        EXPECT_EQ(isAction(c.text), c.action);
        EXPECT_EQ(isGoto(c.text), c.goTo);
    }
    // The number must match as text to the end: a leading zero or a trailing space is enough to
    // fail.
    EXPECT_TRUE(isDialogNumber("Dialog7", 7));
    EXPECT_FALSE(isDialogNumber("Dialog07", 7));
    EXPECT_FALSE(isDialogNumber("Dialog7 ", 7));
}

TEST(Grammar, Builders)
{
    // An empty value still leaves the space after the equals sign. In the other direction, "Config
    // =" lacks that space and must give an empty path instead of reading past the end.
    // fromCharacter counts characters from 1: in " Text = é" the eighth is the space before the é.
    EXPECT_EQ(dialogText(12), "Dialog12");
    EXPECT_EQ(speakerText(true), "Speaker = Player");
    EXPECT_EQ(speakerText(false), "Speaker = Entity");
    EXPECT_EQ(spokenText(""), "Text = ");
    EXPECT_EQ(choiceText("3"), "Choice = 3");
    EXPECT_EQ(variableText("Short", "counter", "5"), "Set Short counter = 5");
    EXPECT_EQ(variableText("Short", "x", ""), "Set Short x = ");
    EXPECT_EQ(callText("MyFunction, 1"), "Call = MyFunction, 1");
    EXPECT_EQ(gotoText(4), "Goto = 4");
    EXPECT_EQ(deleteDialogText(2), "Delete = 2");
    EXPECT_EQ(deleteChoiceText(2, 7), "Delete = 2 from 7");
    EXPECT_EQ(configText("C:\\a.ini"), "Config = C:\\a.ini");
    EXPECT_EQ(configPath("Config = C:\\a.ini"), "C:\\a.ini");
    EXPECT_EQ(configPath("Config ="), "");
    EXPECT_EQ(fromCharacter(" Text = é", 8), " é");
}

TEST(Grammar, LineBreaksBecomeBackslashN)
{
    // Only the pair CR LF is replaced, by the two characters backslash and n. A lone CR or LF
    // stays, and two pairs in a row give two replacements.
    EXPECT_EQ(joinLines("Hello\r\nWorld"), "Hello\\nWorld");
    EXPECT_EQ(joinLines("a\nb"), "a\nb");  // a lone line feed stays
    EXPECT_EQ(joinLines("a\rb\r\n\r\n"), "a\rb\\n\\n");
    EXPECT_EQ(joinLines(""), "");
}

TEST(Cp1252, ConvertsBothWays)
{
    // Covers the bytes to which Windows-1252 assigns no character, such as 0x81: they too must
    // survive the way to UTF-8 and back. Zero is left out.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(byte)), byte) << b;
    }
    EXPECT_EQ(cp1252ToUtf8("\x80\x93\xE9"), "\u20AC\u201C\u00E9");
    // A character without a Windows-1252 code becomes one question mark however many bytes it has:
    // the last one here takes four. Malformed input gives a mark for each of the two bytes E9 80.
    EXPECT_EQ(utf8ToCp1252("snow \u2603 and \xF0\x9F\x98\x80"), "snow ? and ?");
    EXPECT_EQ(utf8ToCp1252("\xC3"), "?");          // malformed
    EXPECT_EQ(utf8ToCp1252("\xE9\x80"), "??");     // malformed
    // The limit counts characters of the result and not bytes of the input: 2 keeps two letters,
    // which took four UTF-8 bytes. Likewise the length below is 3 for 1 + 2 + 3 bytes.
    EXPECT_EQ(utf8ToCp1252("\u00E9\u00E9\u00E9", 2), "\xE9\xE9");
    EXPECT_EQ(utf8Length("a\u00E9\u20AC"), 3u);
}

TEST(Cp1252, TheLengthCountsCharactersAsTheDecoderReadsThem)
{
    // Pieces that join into well-formed text and into every kind of malformed text, at
    // every place around the eight-byte words the length is counted in.
    const char* const pieces[] = {"a", " ", "\xD0\xB1", "\xC3\xA9", "\xC0\x80", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  "\x80", "\xBF", "\xD0", "\xE2\x82", "\xFF"};
    // A fixed seed repeats the same texts on every run with the same C library, so a failure can
    // be reproduced.
    std::srand(5);
    int malformed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // From 0 to 23 pieces, so the empty text occurs too.
        const int count = std::rand() % 24;
        // Most rounds only ASCII and two-byte characters, the rest anything.
        const int kinds = round % 3 == 0 ? 12 : 4;
        // With kinds at 4 only the first four pieces are drawn, so their order in the array
        // matters. Every third round draws from all twelve.
        for (int k = 0; k < count; ++k)
            text += pieces[std::rand() % kinds];
        std::size_t expected = 0;
        // nextCodePoint moves i forward, and the loop header counts the calls. No combination of
        // the pieces spells U+FFFD itself, so that value here means malformed input.
        for (std::size_t i = 0; i < text.size(); ++expected)
            if (nextCodePoint(text, i) == 0xFFFD)
                ++malformed;
        ASSERT_EQ(utf8Length(text), expected) << ::testing::PrintToString(text);
    }
    // Makes sure that the random texts really contained malformed input; otherwise the comparison
    // would prove little.
    EXPECT_GT(malformed, 100);
}
