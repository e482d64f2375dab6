// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PanelConfig.h"

#include "core/Failure.h"
#include "core/IniFile.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

using core::PanelConfig;
using scratch::readBytes;
using scratch::ScratchFolder;
using scratch::writeBytes;

namespace {

// Checks how panel settings travel between a PanelConfig in memory and an INI file on disk. The
// file tests work in a scratch folder and look at the raw bytes, at what load_config reads back,
// or at both, because a save and a load that share a mistake would still agree with each other.
// Two sets of defaults matter: a fresh PanelConfig holds what a new window writes, while an entry
// missing from a file may load as something else. The descriptor tests at the end work on strings
// alone and need no file.
std::string crlf(std::initializer_list<const char*> lines)
{
    std::string s;
    for (const char* line : lines) {
        s += line;
        s += "\r\n";
    }
    return s;
}

// The file a fresh designer window writes.
const std::string kFreshFile = crlf({
    "[CharacterImage]", "PlayerImage=C:\\", "EntityImage=C:\\", "AvatarEnabled=0", "Overlay=0", "Left=0", "Top=0",
    "[CharacterName]", "CharacterNameEnabled=0", "Left=0", "Top=0",
    "[Main]", "Starton=Click",
    "[Appearance]", "bgimage=C:\\", "nextup=C:\\", "nextover=C:\\", "nextdown=C:\\", "choiceup=C:\\",
    "choiceover=C:\\", "choicedown=C:\\",
    "[Panel]", "Transparent=0", "overlay=0", "Placeonbottom=1", "Left=0", "Top=0",
    "[NextButton]", "Left=0", "Top=0",
    "[DecisionTextBox]", "Left=0", "Top=0", "DistanceX=0", "DistanceY=0",
    "[TextBox]", "Left=0", "Top=0",
    "[Font]", "PlayerFont=", "EntityFont=", "CharacterTextBoxFont=",
});

// Every entry a value of its own, so that two entries swapped or merged show.
PanelConfig distinctConfig()
{
    // The numbers follow the position of the assignment in this list: avatarLeft is the fifth and
    // holds 5, textTop the thirtieth and holds 30. A new entry put at the end can go on with that
    // pattern and stays unlike the others.
    PanelConfig c;
    c.playerImage = "C:\\pics\\player.bmp";
    c.entityImage = "C:\\pics\\entity.bmp";
    // Flags have two values and cannot all differ, so each one is set to the opposite of what a
    // default PanelConfig writes. AvatarEnabled goes out as 0 by default and is true here.
    c.avatarEnabled = true;
    c.avatarOverlay = true;
    c.avatarLeft = 5;
    c.avatarTop = 6;
    c.characterNameEnabled = true;
    c.nameLeft = 8;
    c.nameTop = 9;
    c.startOn = "Scan";
    c.bgImage = "C:\\pics\\bg.bmp";
    c.panelTransparent = true;
    c.panelOverlay = true;
    // False is also what load_config gives for a missing key, so this value would not show a lost
    // entry. AllEntriesRoundTrip covers that by saving true in its second step.
    c.placeOnBottom = false;
    c.panelLeft = -15;
    c.panelTop = 16;
    c.nextUp = "C:\\pics\\nu.bmp";
    c.nextOver = "C:\\pics\\no.bmp";
    c.nextDown = "C:\\pics\\nd.bmp";
    c.nextLeft = 20;
    c.nextTop = 21;
    c.choiceUp = "C:\\pics\\cu.bmp";
    c.choiceOver = "C:\\pics\\co.bmp";
    c.choiceDown = "C:\\pics\\cd.bmp";
    c.decisionLeft = 25;
    c.decisionTop = 26;
    c.decisionDistanceX = 27;
    c.decisionDistanceY = -28;
    c.textLeft = 29;
    c.textTop = 30;
    c.playerFont = "Arial#12b";
    c.entityFont = "Times New Roman#8i";
    c.characterTextBoxFont = "C:\\fonts\\small.bmp";
    return c;
}

// Compares field by field with EXPECT, so one run reports every field that differs and not just
// the first. A field added to PanelConfig has to be added here and in distinctConfig, or the round
// trip says nothing about it.
void expectSame(const PanelConfig& a, const PanelConfig& b)
{
    EXPECT_EQ(a.playerImage, b.playerImage);
    EXPECT_EQ(a.entityImage, b.entityImage);
    EXPECT_EQ(a.avatarEnabled, b.avatarEnabled);
    EXPECT_EQ(a.avatarOverlay, b.avatarOverlay);
    EXPECT_EQ(a.avatarLeft, b.avatarLeft);
    EXPECT_EQ(a.avatarTop, b.avatarTop);
    EXPECT_EQ(a.characterNameEnabled, b.characterNameEnabled);
    EXPECT_EQ(a.nameLeft, b.nameLeft);
    EXPECT_EQ(a.nameTop, b.nameTop);
    EXPECT_EQ(a.startOn, b.startOn);
    EXPECT_EQ(a.bgImage, b.bgImage);
    EXPECT_EQ(a.panelTransparent, b.panelTransparent);
    EXPECT_EQ(a.panelOverlay, b.panelOverlay);
    EXPECT_EQ(a.placeOnBottom, b.placeOnBottom);
    EXPECT_EQ(a.panelLeft, b.panelLeft);
    EXPECT_EQ(a.panelTop, b.panelTop);
    EXPECT_EQ(a.nextUp, b.nextUp);
    EXPECT_EQ(a.nextOver, b.nextOver);
    EXPECT_EQ(a.nextDown, b.nextDown);
    EXPECT_EQ(a.nextLeft, b.nextLeft);
    EXPECT_EQ(a.nextTop, b.nextTop);
    EXPECT_EQ(a.choiceUp, b.choiceUp);
    EXPECT_EQ(a.choiceOver, b.choiceOver);
    EXPECT_EQ(a.choiceDown, b.choiceDown);
    EXPECT_EQ(a.decisionLeft, b.decisionLeft);
    EXPECT_EQ(a.decisionTop, b.decisionTop);
    EXPECT_EQ(a.decisionDistanceX, b.decisionDistanceX);
    EXPECT_EQ(a.decisionDistanceY, b.decisionDistanceY);
    EXPECT_EQ(a.textLeft, b.textLeft);
    EXPECT_EQ(a.textTop, b.textTop);
    EXPECT_EQ(a.playerFont, b.playerFont);
    EXPECT_EQ(a.entityFont, b.entityFont);
    EXPECT_EQ(a.characterTextBoxFont, b.characterTextBoxFont);
}

TEST(PanelConfigFile, FreshWindowWritesTheKnownFile)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("fresh.ini");
    core::save_config(PanelConfig{}, path);
    EXPECT_EQ(readBytes(path), kFreshFile);
}

TEST(PanelConfigFile, AllEntriesRoundTrip)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("panel.ini");
    const PanelConfig written = distinctConfig();
    core::save_config(written, path);
    expectSame(core::load_config(path), written);

    // Saving again over the file changes values in place and adds no line.
    PanelConfig second = written;
    second.decisionDistanceX = 99;
    second.placeOnBottom = true;
    second.startOn = "Click";
    const std::size_t lines = core::IniDocument::fromBytes(readBytes(path)).lineCount();
    core::save_config(second, path);
    // A value appended as a second line instead of replaced could still load correctly, so the
    // line count is checked apart from the values.
    EXPECT_EQ(core::IniDocument::fromBytes(readBytes(path)).lineCount(), lines);
    expectSame(core::load_config(path), second);
}

// Text is UTF-8 in memory and Windows-1252 in the file, where each of these umlauts takes one byte
// instead of two: C3 BC becomes FC and C3 A4 becomes E4.
TEST(PanelConfigFile, WindowsTextSurvives)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("panel.ini");
    PanelConfig c;
    // A hex escape in C++ runs on until the first character that is no hex digit. It ends where it
    // should here because n and r follow; a letter from a to f would need the literal split in
    // two.
    c.bgImage = "C:\\Bilder\\Hintergr\xC3\xBCnde\\b\xC3\xA4r.bmp";
    core::save_config(c, path);
    EXPECT_NE(readBytes(path).find("bgimage=C:\\Bilder\\Hintergr\xFCnde\\b\xE4r.bmp\r\n"), std::string::npos);
    EXPECT_EQ(core::load_config(path).bgImage, c.bgImage);
}

TEST(PanelConfigFile, PathsWindows1252CannotHoldAreKept)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("panel.ini");
    PanelConfig first;
    first.bgImage = "C:\\Bilder\\b\xC3\xA4r.bmp";
    core::save_config(first, path);
    // rfind with position 0 looks at the start of the text and nowhere else, so npos means that
    // the file does not begin with the mark.
    ASSERT_EQ(readBytes(path).rfind("\xEF\xBB\xBF", 0), std::string::npos);  // Windows-1252 while it holds all

    // "~/Картинки/panel.bmp": the file turns UTF-8 with a byte order mark, nothing is lost.
    PanelConfig second = first;
    second.nextUp = "~/\xD0\x9A\xD0\xB0\xD1\x80\xD1\x82\xD0\xB8\xD0\xBD\xD0\xBA\xD0\xB8/panel.bmp";
    // The bgimage line is on disk with the single byte E4 at this point, so the save has to
    // re-encode what is already there as well as add the new value.
    core::save_config(second, path);
    const std::string bytes = readBytes(path);
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(bytes.find("nextup=" + second.nextUp + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("bgimage=C:\\Bilder\\b\xC3\xA4r.bmp\r\n"), std::string::npos);
    // A question mark is the usual substitute for a character that a code page lacks. None of the
    // saved values contains one, so a single hit would mean lost text.
    EXPECT_EQ(bytes.find('?'), std::string::npos);
    const PanelConfig back = core::load_config(path);
    EXPECT_EQ(back.nextUp, second.nextUp);
    EXPECT_EQ(back.bgImage, first.bgImage);

    // Once UTF-8, the file stays UTF-8.
    core::save_config(first, path);
    // The first configuration has the default in place of the Cyrillic path, so nothing in the
    // values calls for UTF-8 now; the mark stays because the file already had it.
    EXPECT_EQ(readBytes(path).rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_EQ(core::load_config(path).bgImage, first.bgImage);
}

TEST(PanelConfigFile, MissingFileGivesTheReadDefaults)
{
    ScratchFolder tmp;
    const PanelConfig c = core::load_config(tmp.file("none.ini"));
    // Starts from the values of a fresh designer window and changes those where reading differs:
    // pictures and start mode are empty. Numbers, fonts and the other flags are left alone since
    // both sets of defaults agree on them.
    PanelConfig expected;
    expected.playerImage = expected.entityImage = expected.bgImage = "";
    expected.nextUp = expected.nextOver = expected.nextDown = "";
    expected.choiceUp = expected.choiceOver = expected.choiceDown = "";
    expected.startOn = "";
    expected.placeOnBottom = false;  // "Place free"
    expectSame(c, expected);
}

TEST(PanelConfigFile, OtherToolsSpellingsLoadAsTheDesignersOwn)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("other.ini");
    // The text departs from what save_config writes in many ways: names in other letter case,
    // blanks around the equals sign, hex numbers, a value in quotes, bare LF line ends, and no
    // line end after the last entry.
    writeBytes(path, "; written by hand\n"
                     "[panel]\n"
                     "OVERLAY = 1\n"
                     "placeonbottom=1\n"
                     "left=0x10\n"
                     "top=abc\n"
                     "[decisiontextbox]\n"
                     "distancex=-4\n"
                     "DISTANCEY = 0X0a\n"
                     "[font]\n"
                     "charactertextboxfont = \"Arial#12bi\"\n"
                     "[MAIN]\n"
                     "STARTON=Scan");
    const PanelConfig c = core::load_config(path);
    EXPECT_TRUE(c.panelOverlay);
    EXPECT_TRUE(c.placeOnBottom);
    // The prefix 0x is understood, so 0x10 gives 1 * 16 + 0 = 16.
    EXPECT_EQ(c.panelLeft, 16);
    // Text that is no number reads as 0 and does not fail the load.
    EXPECT_EQ(c.panelTop, 0);
    EXPECT_EQ(c.decisionDistanceX, -4);
    EXPECT_EQ(c.decisionDistanceY, 10);
    EXPECT_EQ(c.characterTextBoxFont, "Arial#12bi");
    EXPECT_EQ(c.startOn, "Scan");
    // Missing keys keep their read defaults; the others loaded above.
    EXPECT_FALSE(c.avatarOverlay);
    EXPECT_FALSE(c.panelTransparent);
    EXPECT_EQ(c.bgImage, "");
    // The file sets left=0x10 under [panel]; it must not leak into [decisiontextbox], which has no
    // Left.
    EXPECT_EQ(c.decisionLeft, 0);
}

TEST(PanelConfigFile, PlaceOnBottomFollowsTheLastFile)
{
    ScratchFolder tmp;
    const std::string bottom = tmp.file("bottom.ini");
    const std::string free = tmp.file("free.ini");
    const std::string none = tmp.file("none.ini");
    writeBytes(bottom, "[Panel]\r\nPlaceonbottom=1\r\n");
    writeBytes(free, "[Panel]\r\nPlaceonbottom=0\r\n");
    writeBytes(none, "[Panel]\r\nLeft=3\r\n");
    EXPECT_TRUE(core::load_config(bottom).placeOnBottom);
    EXPECT_FALSE(core::load_config(free).placeOnBottom);
    EXPECT_TRUE(core::load_config(bottom).placeOnBottom);
    // The section exists but lacks the key. The answer is the read default, not the true left over
    // from the load just before.
    EXPECT_FALSE(core::load_config(none).placeOnBottom);
}

TEST(PanelConfigFile, SavingOverAFileKeepsEverythingElse)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("shared.ini");
    const std::string before =
        "; PanelConfig shared with the level designers\r\n"
        "[Extra]\r\n"
        "Owner = Studio\r\n"
        "\r\n"
        "[panel]\r\n"
        "Overlay=1\r\n"
        "Custom=keep me\r\n"
        "Left=3\r\n"
        "\r\n"
        "[decisiontextbox]\r\n"
        "; spacing of the choices\r\n"
        "DistanceX = 40\r\n"
        "\r\n"
        "[Tail]\n"
        "a=b";
    writeBytes(path, before);
    core::save_config(PanelConfig{}, path);
    // Known entries change where they stand and keep the file's spelling, so Overlay keeps its
    // capital letter. Missing ones go after the last entry of their section, before the blank
    // line, in the order save_config writes them. A rewritten line loses the blanks around its
    // equals sign, as DistanceX does, while the untouched Owner keeps them. The last line gains a
    // line end because new sections follow it.
    const std::string expected =
        "; PanelConfig shared with the level designers\r\n"
        "[Extra]\r\n"
        "Owner = Studio\r\n"
        "\r\n"
        "[panel]\r\n"
        "Overlay=0\r\n"
        "Custom=keep me\r\n"
        "Left=0\r\n"
        "Transparent=0\r\n"
        "Placeonbottom=1\r\n"
        "Top=0\r\n"
        "\r\n"
        "[decisiontextbox]\r\n"
        "; spacing of the choices\r\n"
        "DistanceX=0\r\n"
        "Left=0\r\n"
        "Top=0\r\n"
        "DistanceY=0\r\n"
        "\r\n"
        "[Tail]\n"
        "a=b\r\n";
    const std::string after = readBytes(path);
    // Stops the test on a mismatch: the next check cuts the text at expected.size(), and substr
    // throws when the text is shorter than that.
    ASSERT_EQ(after.substr(0, expected.size()), expected);
    // The sections the file lacked follow in the order of their first entry.
    EXPECT_EQ(after.substr(expected.size()),
              crlf({"[CharacterImage]", "PlayerImage=C:\\", "EntityImage=C:\\", "AvatarEnabled=0", "Overlay=0",
                    "Left=0", "Top=0", "[CharacterName]", "CharacterNameEnabled=0", "Left=0", "Top=0", "[Main]",
                    "Starton=Click", "[Appearance]", "bgimage=C:\\", "nextup=C:\\", "nextover=C:\\",
                    "nextdown=C:\\", "choiceup=C:\\", "choiceover=C:\\", "choicedown=C:\\", "[NextButton]",
                    "Left=0", "Top=0", "[TextBox]", "Left=0", "Top=0", "[Font]", "PlayerFont=", "EntityFont=",
                    "CharacterTextBoxFont="}));
}

TEST(PanelConfigFile, FailedSaveReportsTheFileAndKeepsNothingHalfWritten)
{
    ScratchFolder tmp;
    // A regular file stands where the path needs a folder, which makes the save fail whatever
    // rights the test runs with.
    const std::string blocker = tmp.file("file");
    writeBytes(blocker, "x");
    const std::string path = blocker + "/panel.ini";
    try {
        core::save_config(PanelConfig{}, path);
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        // The system's reason follows (the folder is a file: "Not a directory" here).
        const std::string start = "Unable to write to " + path + ": ";
        EXPECT_EQ(std::string(f.what()).rfind(start, 0), 0u) << f.what();
        EXPECT_GT(std::string(f.what()).size(), start.size()) << f.what();
    }
}

// --- font descriptors ---

struct DescriptorCase {
    const char* text;
    // When false, the remaining columns are fillers that are not compared.
    bool parses;
    const char* face;
    int size;
    bool bold;
    bool italic;
};

// The steps as the cases show them: a single # splits the face from the rest, and the rest is a
// positive number with optional letters b or i after it. One letter picks its own style; two
// letters mean bold and italic whichever they are, so 12bb gives both.
TEST(FontDescriptor, ParsesByTheDescriptorSteps)
{
    const DescriptorCase cases[] = {
        {"Arial#12", true, "Arial", 12, false, false},
        {"Arial#12b", true, "Arial", 12, true, false},
        {"Arial#12i", true, "Arial", 12, false, true},
        {"Arial#12bi", true, "Arial", 12, true, true},
        {"Arial#12ib", true, "Arial", 12, true, true},   // two letters: bold and italic
        {"Arial#12bb", true, "Arial", 12, true, true},   // two letters, whichever they are
        {"Times New Roman#8i", true, "Times New Roman", 8, false, true},
        {"Bib#10", true, "Bib", 10, false, false},       // letters of the face do not count
        {"Courier New#100", true, "Courier New", 100, false, false},
        {"Caf\xC3\xA9#9b", true, "Caf\xC3\xA9", 9, true, false},
        {"#7", true, "", 7, false, false},
        {"Arial", false, "", 0, false, false},
        {"", false, "", 0, false, false},
        {"Arial#", false, "", 0, false, false},
        {"Arial#b", false, "", 0, false, false},
        {"Arial#bi", false, "", 0, false, false},
        {"Arial#x12", false, "", 0, false, false},
        {"Arial#12x", false, "", 0, false, false},
        {"Arial#-3", false, "", 0, false, false},
        {"Arial#0", false, "", 0, false, false},
        {"Arial#99999999999", false, "", 0, false, false},
        {"A#1#2", false, "", 0, false, false},
    };
    for (const DescriptorCase& c : cases) {
        const auto font = core::parseFontDescriptor(c.text);
        ASSERT_EQ(font.has_value(), c.parses) << c.text;
        if (!font)
            continue;
        EXPECT_EQ(font->face, c.face) << c.text;
        EXPECT_EQ(font->pointSize, c.size) << c.text;
        EXPECT_EQ(font->bold, c.bold) << c.text;
        EXPECT_EQ(font->italic, c.italic) << c.text;
    }
}

TEST(FontDescriptor, BitmapFontsArePaths)
{
    EXPECT_TRUE(core::isBitmapFont("C:\\fonts\\small.bmp"));
    // There is no .bmp at the end: being a full path decides, not the extension.
    EXPECT_TRUE(core::isBitmapFont("D:\\x"));
    EXPECT_FALSE(core::isBitmapFont("Arial#12"));
    EXPECT_FALSE(core::isBitmapFont(""));
    EXPECT_FALSE(core::isBitmapFont("fonts\\small.bmp"));
#ifdef _WIN32
    EXPECT_FALSE(core::isBitmapFont("/usr/share/kit/small.bmp"));  // no drive: no full path on Windows
#else
    EXPECT_TRUE(core::isBitmapFont("/usr/share/kit/small.bmp"));
#endif
}

TEST(FontDescriptor, MadeDescriptorsParseBack)
{
    EXPECT_EQ(core::makeFontDescriptor("Arial", 12, false, false), "Arial#12");
    EXPECT_EQ(core::makeFontDescriptor("Arial", 12, true, false), "Arial#12b");
    EXPECT_EQ(core::makeFontDescriptor("Arial", 12, false, true), "Arial#12i");
    EXPECT_EQ(core::makeFontDescriptor("Arial", 12, true, true), "Arial#12bi");
    for (const char* face : {"Arial", "Times New Roman", "Bib", "Comic Sans MS"})
        for (int size : {6, 8, 12, 72})
            for (int style = 0; style < 4; ++style) {
                // The two low bits of style run through the four combinations: 0 plain, 1 bold, 2
                // italic, 3 both.
                const bool bold = style & 1;
                const bool italic = style & 2;
                const auto font = core::parseFontDescriptor(core::makeFontDescriptor(face, size, bold, italic));
                ASSERT_TRUE(font);
                EXPECT_EQ(font->face, face);
                EXPECT_EQ(font->pointSize, size);
                EXPECT_EQ(font->bold, bold);
                EXPECT_EQ(font->italic, italic);
            }
}

} // namespace
