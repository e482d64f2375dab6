// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/IniFile.h"

#include "core/Failure.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <csignal>
#include <filesystem>
#include <stdexcept>
#ifndef _WIN32
#include <sys/resource.h>

#include "ChildProcess.h"
#include "MemoryLimit.h"
#endif

using core::IniDocument;
using core::IniFile;
using scratch::readBytes;
using scratch::ScratchFolder;
using scratch::writeBytes;

namespace {

// Pins down how ini files are read and written, from bytes in memory up to files on disk. Tables
// of cases feed the parameterised tests: a read case looks up one entry in given bytes, a write
// case changes one entry and compares the whole result. The later tests use real files in a
// scratch folder and cover missing files, changes made from outside, failing writes and memory
// use. Names and values are passed as UTF-8, whatever encoding the file has.
struct ReadCase {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string> expected;  // no value: the entry is absent
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsWhatTheProfileFunctionsFind)
{
    const ReadCase& c = GetParam();
    const IniDocument doc = IniDocument::fromBytes(c.file);
    // Compares optionals, so an entry that is present but empty ("k=") differs from one that is
    // absent.
    EXPECT_EQ(doc.find(c.section, c.key), c.expected) << c.what;
}

// 953 characters over the limit of 2047 that a value is cut to when read.
const std::string kLong(3000, 'x');

// Some expectations depend on the order of steps. Quotes come off before the cut to 2047: cutting
// first would lose the closing quote of the 3000 character value and leave the opening one in the
// result. Only the first section of a name is searched, so a key that stands in its second copy
// counts as absent. Without a byte order mark the bytes are Windows-1252: \xE9 is returned as the
// UTF-8 pair \xC3\xA9, and \xC4 in a section name matches a requested lower case \xC3\xA4.
INSTANTIATE_TEST_SUITE_P(
    OtherToolsFiles, IniRead,
    ::testing::Values(
        ReadCase{"names in other letter case", "[APPEARANCE]\r\nBgImage=C:\\a.bmp\r\n", "Appearance", "bgimage", "C:\\a.bmp"},
        ReadCase{"section in lower case", "[decisiontextbox]\r\nDistanceX=5\r\n", "DecisionTextbox", "DistanceX", "5"},
        ReadCase{"key Overlay for overlay", "[Panel]\r\nOverlay=1\r\n", "Panel", "overlay", "1"},
        ReadCase{"comment lines are no entries", "; Left=9\r\n[Panel]\r\n;Left=8\r\nLeft=3\r\n", "Panel", "Left", "3"},
        ReadCase{"commented key alone", "[Panel]\r\n;Left=8\r\n", "Panel", "Left", std::nullopt},
        ReadCase{"blank lines", "\r\n\r\n[Panel]\r\n\r\n  \t\r\nTop=4\r\n\r\n", "Panel", "Top", "4"},
        ReadCase{"blanks around names and =", "  [ Panel ]  \r\n  Left  =  7  \r\n", "Panel", "Left", "7"},
        ReadCase{"tabs around =", "[Panel]\r\n\tLeft\t=\t-7\t\r\n", "Panel", "Left", "-7"},
        ReadCase{"blanks inside a value stay", "[A]\r\nbgimage = C:\\my pics\\bg 1.bmp \r\n", "A", "bgimage", "C:\\my pics\\bg 1.bmp"},
        ReadCase{"requested names are trimmed", "[Panel]\r\nLeft=1\r\n", " Panel ", " Left ", "1"},
        ReadCase{"first of duplicate keys", "[Panel]\nLeft=1\nLeft=2\n", "Panel", "Left", "1"},
        ReadCase{"only the first of duplicate sections", "[Panel]\nTop=1\n[Panel]\nLeft=2\n", "Panel", "Left", std::nullopt},
        ReadCase{"key of another section", "[A]\nLeft=1\n[B]\nTop=2\n", "B", "Left", std::nullopt},
        ReadCase{"missing final line break", "[Panel]\r\nLeft=12", "Panel", "Left", "12"},
        ReadCase{"CR-only line ends", "[Panel]\rLeft=13\rTop=14", "Panel", "Top", "14"},
        ReadCase{"LF-only line ends", "[Panel]\nLeft=15\n", "Panel", "Left", "15"},
        ReadCase{"mixed line ends", "[A]\r\nx=1\n[Panel]\rLeft=16\r\n", "Panel", "Left", "16"},
        ReadCase{"value longer than 2047", "[A]\r\nk=" + kLong + "\r\n", "A", "k", std::string(2047, 'x')},
        ReadCase{"value of exactly 2047", "[A]\r\nk=" + std::string(2047, 'y') + "\r\n", "A", "k", std::string(2047, 'y')},
        ReadCase{"quoted value longer than 2047", "[A]\r\nk=\"" + kLong + "\"\r\n", "A", "k", std::string(2047, 'x')},
        ReadCase{"double quotes removed", "[A]\r\nk=\"C:\\a b.bmp\"\r\n", "A", "k", "C:\\a b.bmp"},
        ReadCase{"single quotes removed", "[A]\r\nk='x y'\r\n", "A", "k", "x y"},
        ReadCase{"one quote stays", "[A]\r\nk=\"x\r\n", "A", "k", "\"x"},
        ReadCase{"unmatched quotes stay", "[A]\r\nk=\"x'\r\n", "A", "k", "\"x'"},
        ReadCase{"inner quotes stay", "[A]\r\nk=a\"b\"c\r\n", "A", "k", "a\"b\"c"},
        ReadCase{"empty quotes", "[A]\r\nk=\"\"\r\n", "A", "k", ""},
        ReadCase{"present but empty", "[A]\r\nk=\r\n", "A", "k", ""},
        ReadCase{"second = belongs to the value", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        ReadCase{"line without = is no key", "[A]\r\nk\r\n", "A", "k", std::nullopt},
        ReadCase{"key before any section", "k=1\r\n[A]\r\n", "A", "k", std::nullopt},
        ReadCase{"text after ] is ignored", "[A] ; note\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"Windows-1252 value", "[A]\r\nk=Caf\xE9 \x80\r\n", "A", "k", "Caf\xC3\xA9 \xE2\x82\xAC"},
        ReadCase{"Windows-1252 names fold", "[\xC4rger]\r\n\xDC=1\r\n", "\xC3\xA4rger", "\xC3\xBC", "1"},
        ReadCase{"UTF-8 file with byte order mark", "\xEF\xBB\xBF[A]\r\nk=Caf\xC3\xA9\r\n", "A", "k", "Caf\xC3\xA9"},
        ReadCase{"empty file", "", "A", "k", std::nullopt}));

// An empty optional means that the text is no integer, which is a different result from the value
// 0.
struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> value;
};

// Hexadecimal text gives a 32-bit pattern, so 0xFFFFFFFF is -1, while 0x100000000 needs a 33rd bit
// and is refused. Decimal text must lie in the signed range: 2147483647 passes and 2147483648 does
// not. A sign is accepted for decimal only. The lowest value is written as a subtraction because
// 2147483648 does not fit a 32-bit int.
TEST(IniInteger, ParsesDecimalAndHexadecimalOnly)
{
    const IntegerCase cases[] = {
        {"0", 0}, {"42", 42}, {" 42 ", 42}, {"-5", -5}, {"+5", 5}, {"007", 7},
        {"0x10", 16}, {"0X1f", 31}, {"0xFFFFFFFF", -1}, {"0x7fffffff", 2147483647},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"0x100000000", std::nullopt},
        {"abc", std::nullopt}, {"12abc", std::nullopt}, {"1.5", std::nullopt}, {"", std::nullopt},
        {"-", std::nullopt}, {"0x", std::nullopt}, {"0xg", std::nullopt}, {"-0x10", std::nullopt},
        {"$10", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const IntegerCase& c : cases)
        EXPECT_EQ(core::parseIniInteger(c.text), c.value) << '"' << c.text << '"';
}

// The default stands in for a missing entry only. An entry that exists but holds no integer gives
// 0, so "word" ignores the 99 and "empty" the 7. readBool follows the same number: anything but 0
// is true, -3 included, and "word" is false even with a default of true. Quotes are removed before
// the number is parsed.
TEST(IniInteger, ReadIntegerAndBoolGoByTheText)
{
    const IniDocument doc = IniDocument::fromBytes(
        "[P]\r\nhex=0x10\r\nword=abc\r\nneg=-3\r\nempty=\r\none=1\r\ntwo=2\r\nzero=0\r\nhexzero=0x0\r\n"
        "quoted=\"12\"\r\n");
    EXPECT_EQ(doc.readInteger("P", "hex"), 16);
    EXPECT_EQ(doc.readInteger("P", "word", 99), 0);  // text that is no integer gives 0
    EXPECT_EQ(doc.readInteger("P", "neg"), -3);
    EXPECT_EQ(doc.readInteger("P", "empty", 7), 0);
    EXPECT_EQ(doc.readInteger("P", "quoted"), 12);
    EXPECT_EQ(doc.readInteger("P", "missing", 7), 7);
    EXPECT_TRUE(doc.readBool("P", "one"));
    EXPECT_TRUE(doc.readBool("P", "two"));
    EXPECT_TRUE(doc.readBool("P", "neg"));
    EXPECT_FALSE(doc.readBool("P", "zero"));
    EXPECT_FALSE(doc.readBool("P", "hexzero"));
    EXPECT_FALSE(doc.readBool("P", "word", true));
    EXPECT_FALSE(doc.readBool("P", "missing"));
    EXPECT_TRUE(doc.readBool("P", "missing", true));
    EXPECT_EQ(doc.readString("P", "missing", "click"), "click");
    EXPECT_EQ(doc.readString("P", "empty", "click"), "");
}

// The file's bytes before and after one writeString call. The names and the value are UTF-8,
// whereas the two byte strings are in the encoding of the file.
struct WriteCase {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    std::string value;
    std::string after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheEntry)
{
    const WriteCase& c = GetParam();
    IniDocument doc = IniDocument::fromBytes(c.before);
    doc.writeString(c.section, c.key, c.value);
    // Comparing all bytes also catches unwanted changes to comments, spacing or line ends
    // elsewhere in the file.
    EXPECT_EQ(doc.bytes(), c.after) << c.what;
}

// A replaced line keeps the file's spelling of the key but loses the blanks around "=": "Left = 5"
// becomes "Left=9", while "Transparent = 1" next to it stays as it was. A new key goes in before
// the blank lines that end its section, so the gap to the next section remains. Added lines end in
// CR LF even in a file that uses LF, and a missing final break is supplied first. Each CR or LF in
// a value becomes one blank, so "a\r\n[B]\nc" cannot open a section B.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"replaced where it stands",
                  "; head\r\n[Panel]\r\nTransparent = 1\r\n; mid\r\nLeft = 5\r\nTop=1\r\n\r\n[Other]\r\nx=y\r\n",
                  "Panel", "Left", "9",
                  "; head\r\n[Panel]\r\nTransparent = 1\r\n; mid\r\nLeft=9\r\nTop=1\r\n\r\n[Other]\r\nx=y\r\n"},
        WriteCase{"the file's spelling and line end stay", "[panel]\nOverlay=1\nTop=0\n", "Panel", "overlay", "0",
                  "[panel]\nOverlay=0\nTop=0\n"},
        WriteCase{"first of duplicate keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "K", "3", "[A]\r\nk=3\r\nk=2\r\n"},
        WriteCase{"new key after the last key line", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"new key after a comment-free section header", "[A]\r\n; note\r\n\r\n[B]\r\n", "A", "z", "3",
                  "[A]\r\nz=3\r\n; note\r\n\r\n[B]\r\n"},
        WriteCase{"new key in the first of duplicate sections", "[A]\r\nx=1\r\n[A]\r\ny=2\r\n", "a", "y", "5",
                  "[A]\r\nx=1\r\ny=5\r\n[A]\r\ny=2\r\n"},
        WriteCase{"new key at the end without a final break", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\r\ny=2\r\n"},
        WriteCase{"new section at the end", "[A]\r\nx=1\r\n\r\n", "B", "y", "2", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"new section after a missing final break", "[A]\r\nx=1", "B", "y", "2",
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
        WriteCase{"CR-only file", "[A]\rx=1\r", "A", "x", "2", "[A]\rx=2\r"},
        WriteCase{"new file", "", "Main", "Starton", "Click", "[Main]\r\nStarton=Click\r\n"},
        WriteCase{"line breaks in a value become blanks", "", "A", "k", "a\r\n[B]\nc", "[A]\r\nk=a  [B] c\r\n"},
        WriteCase{"Windows-1252 out", "", "A", "k", "Caf\xC3\xA9 \xE2\x82\xAC", "[A]\r\nk=Caf\xE9 \x80\r\n"},
        // A character Windows-1252 cannot hold is never replaced: the whole file becomes
        // UTF-8 with a byte order mark, every line converted, line ends kept.
        WriteCase{"new file with a text Windows-1252 cannot hold", "", "A", "k",
                  "Caf\xC3\xA9 \xE2\x82\xAC \xE6\xBC\xA2", "\xEF\xBB\xBF[A]\r\nk=Caf\xC3\xA9 \xE2\x82\xAC \xE6\xBC\xA2\r\n"},
        WriteCase{"Windows-1252 file turns UTF-8 for a value", "[\xC4]\r\nx=\xE9\x80\n; \xFC\r[A]\r\nk=1", "a", "k",
                  "~/\xD0\x9A\xD0\xB0\xD1\x80/panel.bmp",
                  "\xEF\xBB\xBF[\xC3\x84]\r\nx=\xC3\xA9\xE2\x82\xAC\n; \xC3\xBC\r[A]\r\nk=~/\xD0\x9A\xD0\xB0\xD1\x80/panel.bmp"},
        WriteCase{"Windows-1252 file turns UTF-8 for a key name", "[A]\r\nx=\xE9\r\n", "A", "\xCE\xB1", "1",
                  "\xEF\xBB\xBF[A]\r\nx=\xC3\xA9\r\n\xCE\xB1=1\r\n"},
        WriteCase{"Windows-1252 file turns UTF-8 for a section name", "[A]\r\nx=\xE9\r\n", "\xCE\xA9", "k", "1",
                  "\xEF\xBB\xBF[A]\r\nx=\xC3\xA9\r\n[\xCE\xA9]\r\nk=1\r\n"},
        WriteCase{"UTF-8 file stays UTF-8", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "A", "k", "\xC3\xA9",
                  "\xEF\xBB\xBF[A]\r\nk=\xC3\xA9\r\n"},
        WriteCase{"empty value", "[A]\r\nk=1\r\n", "A", "k", "", "[A]\r\nk=\r\n"}));

TEST(IniWrite, WrittenValuesReadBack)
{
    IniDocument doc;
    doc.writeInteger("S", "neg", -12);
    doc.writeBool("S", "on", true);
    doc.writeBool("S", "off", false);
    doc.writeString("S", "path", "C:\\x y\\z.bmp");
    // Names match without regard to case, so this replaces the value above. The file keeps "[S]"
    // and "path" as first written, and no second entry appears.
    doc.writeString("s", "PATH", "C:\\other.bmp");  // same entry
    EXPECT_EQ(doc.readInteger("S", "neg"), -12);
    EXPECT_TRUE(doc.readBool("S", "on"));
    // With true as the default, a false result can only come from the stored 0.
    EXPECT_FALSE(doc.readBool("S", "off", true));
    EXPECT_EQ(doc.readString("S", "path"), "C:\\other.bmp");
    EXPECT_EQ(doc.bytes(), "[S]\r\nneg=-12\r\non=1\r\noff=0\r\npath=C:\\other.bmp\r\n");
}

// Each of these names would be read back as something else: "A]" would end the header early, "k=x"
// would split at its "=", and "[k" would look like a section header. They are refused instead of
// altered, unlike line breaks in a value.
TEST(IniWrite, NamesThatCannotBeStoredAreRefused)
{
    IniDocument doc;
    EXPECT_THROW(doc.writeString("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(doc.writeString("A]", "k", "v"), std::invalid_argument);
    EXPECT_THROW(doc.writeString("A\nB", "k", "v"), std::invalid_argument);
    EXPECT_THROW(doc.writeString("A", "", "v"), std::invalid_argument);
    EXPECT_THROW(doc.writeString("A", "k=x", "v"), std::invalid_argument);
    EXPECT_THROW(doc.writeString("A", "[k", "v"), std::invalid_argument);
    // The refused calls must leave the document untouched, without even an empty section header.
    EXPECT_EQ(doc.bytes(), "");
}

// Reading must not create the file. Defaults are returned until the first write, after which each
// write adds to what the earlier ones stored.
TEST(IniFileOnDisk, MissingFileReadsEmptyAndFirstWriteCreatesIt)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("new.ini");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("A", "k", "dflt"), "dflt");
    EXPECT_EQ(ini.readInteger("A", "k", 5), 5);
    EXPECT_FALSE(std::filesystem::exists(path));
    ini.writeString("A", "k", "v");
    ini.writeInteger("A", "n", 3);
    ini.writeBool("B", "b", true);
    EXPECT_EQ(readBytes(path), "[A]\r\nk=v\r\nn=3\r\n[B]\r\nb=1\r\n");
    EXPECT_EQ(ini.readString("a", "K"), "v");
    EXPECT_EQ(ini.readInteger("A", "n"), 3);
    EXPECT_TRUE(ini.readBool("b", "B"));
}

TEST(IniFileOnDisk, EveryWriteReachesTheFileAtOnce)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("x.ini");
    writeBytes(path, "; kept\r\n[A]\r\nk=1\r\n");
    IniFile ini(path);
    ini.writeString("A", "k", "2");
    EXPECT_EQ(readBytes(path), "; kept\r\n[A]\r\nk=2\r\n");
    // The file changes while the IniFile object is still in use. If the object wrote from a copy
    // taken earlier, the next write would bring back "; kept" and k=2 and lose the outside change.
    writeBytes(path, "; changed outside\r\n[A]\r\nk=7\r\n");
    ini.writeString("A", "j", "3");  // reads the file afresh
    EXPECT_EQ(readBytes(path), "; changed outside\r\n[A]\r\nk=7\r\nj=3\r\n");
}

TEST(IniFileOnDisk, WriteBelowAFileFailsWithTheWriteMessage)
{
    ScratchFolder tmp;
    const std::string blocker = tmp.file("plain");
    writeBytes(blocker, "not a folder");
    const std::string path = blocker + "/panel.ini";
    IniFile ini(path);
    // Reading from a path that cannot exist gives the default, so only the write reports a
    // failure.
    EXPECT_EQ(ini.readString("A", "k", "d"), "d");
    try {
        ini.writeString("A", "k", "v");
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        // The system's reason follows (the folder is a file: "Not a directory" here).
        const std::string start = "Unable to write to " + path + ": ";
        // rfind with position 0 matches at the very start only, so this is a prefix test.
        EXPECT_EQ(std::string(f.what()).rfind(start, 0), 0u) << f.what();
        // The message must be longer than the prefix, so a reason has to follow. Its wording is
        // left open because it comes from the system.
        EXPECT_GT(std::string(f.what()).size(), start.size()) << f.what();
    }
    EXPECT_EQ(readBytes(blocker), "not a folder");
}

TEST(IniFileOnDisk, FileThatCannotBeReadIsNotOverwritten)
{
    ScratchFolder tmp;
    const std::string path = tmp.file("folder.ini");
    // A folder in the file's place makes the path exist without being readable as a file. The
    // write has to fail with the system's text for EISDIR, and the folder must still be there
    // afterwards.
    std::filesystem::create_directory(path);
    try {
        IniFile(path).writeString("A", "k", "v");
        FAIL() << "no failure";
    } catch (const core::Failure& f) {
        EXPECT_EQ(std::string(f.what()), "Unable to write to " + path + ": " + core::systemErrorText(EISDIR));
    }
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// A write that runs out of room half-way (here: the process's file size limit, which holds
// for every user) leaves the previous file as it was.
TEST(IniFileOnDisk, FailedWriteLeavesTheOldFileIntact)
{
#ifdef _WIN32
    GTEST_SKIP() << "the write is made to fail half-way by the process's file size limit (RLIMIT_FSIZE), "
                    "which Windows does not have";
#else
    ScratchFolder tmp;
    const std::string path = tmp.file("panel.ini");
    const std::string old = "; old\r\n[A]\r\nk=1\r\n";
    writeBytes(path, old);
    IniDocument doc = IniDocument::openForUpdate(path);
    // Prepared before the limit is set, so only saveTo runs under it. The value's 20000 bytes are
    // well over the 4096 allowed below, so the write starts and then fails.
    doc.writeString("A", "k", std::string(20000, 'z'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Once it is ignored, the write that passes the limit
    // returns EFBIG instead, so this has to come before setrlimit.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, which lets the process raise the soft
    // one again afterwards without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Filled in the handler and checked after the limit is lifted, since the limit covers any file
    // the process writes, test reports included. It stays empty if saveTo does not fail, and then
    // the comparison below fails.
    std::string message;
    try {
        doc.saveTo(path);
    } catch (const core::Failure& f) {
        message = f.what();
    }
    // The limit goes back up before the signal handler is restored, so no write can meet the low
    // limit with the default action in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Unable to write to " + path + ": " + core::systemErrorText(EFBIG));
    EXPECT_EQ(readBytes(path), old);
    // No partly written or temporary file may remain beside the original.
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
        EXPECT_EQ(entry.path().filename().string(), "panel.ini") << "left behind: " << entry.path();
#endif
}

} // namespace

namespace {

// The value is one lead byte followed by 9000 continuation bytes. If continuation bytes were
// simply added to the character before them, all 9001 bytes would count as a single character and
// the limit of 2047 characters would never apply. With at most four bytes to a character, the cut
// falls at 4 * 2047 = 8188 bytes.
TEST(IniRead, MalformedUtf8CountsAtMostFourBytesACharacter)
{
    const std::string value = "\xC3" + std::string(9000, '\x80');
    const IniDocument doc = IniDocument::fromBytes("\xEF\xBB\xBF[A]\r\nk=" + value + "\r\n");
    const auto read = doc.find("A", "k");
    // Stops the test here if the entry is absent, because the lines below dereference the result.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 4u * 2047u);
    EXPECT_EQ(*read, value.substr(0, 4 * 2047));
}

} // namespace

namespace {

// A PanelConfig padded with millions of blank and comment lines reads and writes as a small
// one does, in memory that follows the file's size: the child may use 64 MB beyond what it
// has, for a file of 4.5 MB holding 1.8 million lines.
TEST(IniFileOnDisk, PaddingLinesCostOnlyTheirBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) with a memory limit; Windows has neither";
#else
    ScratchFolder tmp;
    const std::string path = tmp.file("padded.ini");
    std::string padding;
    // A round adds three lines, not four: its last CR joins the LF that opens the next round. The
    // six paddings of 100000 rounds thus give 1800000 lines, and the text between them together
    // with the ends of the paddings brings the total to 1800010.
    for (int i = 0; i < 100000; ++i)
        padding += "\n\r\n;\r\n \t\r";
    const std::string file = padding + "[Panel]" + padding + "\r\nLeft = 5\r\n" + padding + ";Top=1\r\n" +
                             padding + "[Appearance]\r\n" + padding + "bgimage=\"bg.bmp\"" + padding;
    writeBytes(path, file);
    // The limit applies to the child alone, so the test process keeps its memory. Results come
    // back as one string, because a check that failed inside the child would not be recorded here.
    const std::string result = childprocess::run([&] {
        if (!memorylimit::allowOnly(std::size_t(64) << 20))
            return std::string("<cannot limit memory>");
        IniDocument doc = IniDocument::readFile(path);
        // Collected before the first write, so it describes the file as read. The "-" is the
        // default for Top, whose only line is commented out, and the 1 says that the unchanged
        // document gives back exactly the bytes of the file.
        std::string seen = std::to_string(doc.lineCount()) + " " + doc.readString("panel", "LEFT") + " " +
                           doc.readString("Appearance", "bgimage") + " " + doc.readString("Panel", "Top", "-") + " " +
                           std::to_string(doc.bytes() == file);
        doc.writeInteger("Panel", "Top", 7);
        doc.writeString("Appearance", "bgimage", "other.bmp");
        doc.writeString("Main", "Starton", "Click");
        doc.saveTo(path);
        return seen + " " + std::to_string(doc.lineCount());
    });
    // Three lines are added: Top=7, the [Main] header and Starton=Click. Replacing bgimage adds
    // none.
    EXPECT_EQ(result, "1800010 5 bg.bmp - 1 1800013");
    // Top=7 lands right after the commented ";Top=1", not after Left. The last padding already
    // ends in a CR, so [Main] follows without another line break.
    EXPECT_EQ(readBytes(path), padding + "[Panel]" + padding + "\r\nLeft = 5\r\n" + padding + ";Top=1\r\nTop=7\r\n" +
                                   padding + "[Appearance]\r\n" + padding + "bgimage=other.bmp" + padding +
                                   "[Main]\r\nStarton=Click\r\n");
#endif
}

} // namespace
