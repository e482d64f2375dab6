// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RecentFiles.h"

#include "core/Failure.h"
#include "PlatformText.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>
#ifndef _WIN32
#include "ChildProcess.h"
#include "MemoryLimit.h"
#endif

using core::RecentFiles;
using scratch::ScratchFolder;
using scratch::readBytes;

namespace {

using Captions = std::array<std::string, 5>;

Captions captionsOf(const RecentFiles& list) { return list.captions(); }

// Conversation files A to F exist in the folder; "M" names one that does not.
class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Six files, one more than the list has entries, so a test can push one off the bottom.
        // They must exist on disk because reading drops paths that name no file.
        for (const char* name : {"A.dlg", "B.dlg", "C.dlg", "D.dlg", "E.dlg", "F.dlg"})
            folder.put(name, "x");
        listPath = folder.file("Recent.txt");
    }
    // "A" -> full path of A.dlg, "M" -> full path of a missing file, others as they stand.
    std::string path(const std::string& name) const
    {
        // The length test comes first, so longer names such as "empty", whole paths and the 20 MB
        // lines pass through unchanged, and an empty name is never indexed.
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'M')
            return folder.file(name + ".dlg");
        return name;
    }
    std::string lines(const std::vector<std::string>& names, const std::string& ending) const
    {
        std::string out;
        for (const std::string& n : names)
            out += path(n) + ending;
        return out;
    }
    Captions expected(const std::vector<std::string>& names) const
    {
        Captions out;
        // Entries past the given names hold the placeholder "empty", so {"A", "B"} stands for A, B
        // and three placeholders. More than five names would write past the end of the array.
        out.fill("empty");
        for (std::size_t i = 0; i < names.size(); ++i)
            out[i] = path(names[i]);
        return out;
    }

    // GoogleTest builds a new fixture for each test, so tests share no files. Cases looped inside
    // one test do share this folder and must overwrite the list themselves.
    ScratchFolder folder;
    std::string listPath;
};

TEST_F(RecentFilesTest, FirstStartWithoutListLeavesEveryEntryEmpty)
{
    RecentFiles list;
    list.read(listPath);
    EXPECT_EQ(captionsOf(list), expected({}));
    // Reading a missing list must not create it either.
    EXPECT_FALSE(std::filesystem::exists(listPath));
}

// The names go through path(), and the ending is put after the last line too.
struct ReadCase {
    const char* name;
    std::vector<std::string> lines;
    const char* ending;
    std::vector<std::string> expected;
};

TEST_F(RecentFilesTest, ReadingKeepsExistingFilesInOrderFromTheTop)
{
    // Lines are counted before missing files are dropped. With M, A, B, C, D, E the five lines
    // used are M to D; M is dropped, A to D move up, and the fifth entry stays "empty" because E
    // is not fetched to fill it.
    const ReadCase cases[] = {
        {"full list", {"A", "B", "C", "D", "E"}, "\r\n", {"A", "B", "C", "D", "E"}},
        {"deleted second file moves the rest up", {"A", "M", "C", "D", "E"}, "\r\n", {"A", "C", "D", "E"}},
        {"placeholders are skipped", {"empty", "A", "empty", "B", "empty"}, "\r\n", {"A", "B"}},
        {"only the first five lines count", {"M", "A", "B", "C", "D", "E"}, "\r\n", {"A", "B", "C", "D"}},
        {"lines ended by LF", {"A", "B", "C"}, "\n", {"A", "B", "C"}},
        {"lines ended by CR", {"A", "B", "C"}, "\r", {"A", "B", "C"}},
        {"LF CR makes an empty line that counts", {"A", "B", "C"}, "\n\r", {"A", "B", "C"}},
        {"fewer lines than entries", {"B"}, "\r\n", {"B"}},
        {"a folder is no file", {folder.path().string(), "A"}, "\r\n", {"A"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = lines(c.lines, c.ending);
        folder.put("Recent.txt", bytes);
        RecentFiles list;
        list.read(listPath);
        EXPECT_EQ(captionsOf(list), expected(c.expected));
        EXPECT_EQ(readBytes(listPath), bytes) << "reading never rewrites the list";
    }
}

TEST_F(RecentFilesTest, ReadingCountsEmptyLinesAmongTheFirstFive)
{
    // "\n\r" ends two lines: A, "", B, "", C -> five lines, D is the sixth.
    folder.put("Recent.txt", path("A") + "\n\r" + path("B") + "\n\r" + path("C") + "\n\r" + path("D") + "\n\r");
    RecentFiles list;
    list.read(listPath);
    // D exists and two entries are still free, yet it stays out: the limit is on lines read, not
    // on entries filled.
    EXPECT_EQ(captionsOf(list), expected({"A", "B", "C"}));
}

// The list is read up to its fifth line and no further, and a line too long to be a path is
// not kept: with 20 MB after the five lines, or a first line of 20 MB, the child may use 16 MB
// beyond what it has.
TEST_F(RecentFilesTest, ReadingStopsAfterTheLinesItUses)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) with a memory limit; Windows has neither";
#else
    const std::string rest(20u << 20, '\n');
    const std::string longLine(20u << 20, 'x');
    // In the last case the 4095 letters put CR at offset 4095 and LF at 4096, on either side of a
    // 4096-byte boundary. Were the pair taken as two line ends, an extra empty line would count
    // and D would fall out of the first five.
    const ReadCase cases[] = {
        {"20 MB of empty lines after five", {"A", "M", "B", "C", "D", rest}, "\r\n", {"A", "B", "C", "D"}},
        {"a first line of 20 MB counts as one", {longLine, "A", "B", "C", "D", "E"}, "\r\n", {"A", "B", "C", "D"}},
        {"a line of 20 MB among the five", {"A", longLine, "B"}, "\n", {"A", "B"}},
        {"CR LF split across pieces", {std::string(4095, 'y'), "A", "B", "C", "D"}, "\r\n", {"A", "B", "C", "D"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = lines(c.lines, c.ending);
        folder.put("Recent.txt", bytes);
        bytes.clear();
        // clear() keeps the capacity, so this asks for the 20 MB to be given back before the child
        // starts as a copy of this process.
        bytes.shrink_to_fit();
        // Changes made in the child's memory do not reach the parent, so the captions come back as
        // one string, joined with "|", and are compared out here.
        const std::string result = childprocess::run([&] {
            // The limit is set inside the child so that the test program itself stays
            // unrestricted. If it cannot be set, the returned text matches no wanted string and
            // the case fails instead of passing without a limit.
            if (!memorylimit::allowOnly(std::size_t(16) << 20))
                return std::string("<cannot limit memory>");
            RecentFiles list;
            list.read(listPath);
            std::string seen;
            for (const std::string& caption : list.captions())
                seen += caption + "|";
            return seen;
        });
        std::string wanted;
        for (const std::string& caption : expected(c.expected))
            wanted += caption + "|";
        EXPECT_EQ(result, wanted);
    }
#endif
}

TEST_F(RecentFilesTest, LastLineWithoutEndingCounts)
{
    folder.put("Recent.txt", path("A") + "\r\n" + path("B"));
    RecentFiles list;
    list.read(listPath);
    EXPECT_EQ(captionsOf(list), expected({"A", "B"}));
}

TEST_F(RecentFilesTest, NamesAreWindows1252InTheFileAndUtf8Inside)
{
    const std::string cafe = folder.put("caf\xC3\xA9.dlg", "x");  // "café.dlg"
    const std::string cyrillic = folder.put("\xD0\x96.dlg", "x");  // "Ж.dlg", not in Windows-1252
    RecentFiles list;
    list.add(cyrillic, listPath);
    list.add(cafe, listPath);
    const std::string bytes = readBytes(listPath);
    // The é is two bytes in UTF-8 (C3 A9) but the single byte E9 in the list. Ж has no
    // Windows-1252 code, so its line keeps the UTF-8 bytes D0 96.
    EXPECT_EQ(bytes, folder.file("caf\xE9.dlg") + "\r\n" + cyrillic + "\r\nempty\r\nempty\r\nempty\r\n");

    RecentFiles reread;
    reread.read(listPath);
    EXPECT_EQ(reread.caption(0), cafe);
    // Read as Windows-1252, D0 96 would give two other characters, so the reader has to recognise
    // this line as UTF-8.
    EXPECT_EQ(reread.caption(1), cyrillic);
}

struct AddCase {
    const char* name;
    std::vector<std::string> before;  // captions at the start, top first
    std::vector<std::string> added;   // paths added in turn
    std::vector<std::string> after;
};

TEST_F(RecentFilesTest, AddingPutsNewPathsOnTopAndKeepsListedOnesInPlace)
{
    // Swaps the case of the ASCII letters in the whole path, folder part included. The result is
    // longer than one character, so path() later hands it on unchanged.
    const std::string thirdInOtherCase = [&] {
        std::string p = path("C");
        for (char& ch : p)
            ch = static_cast<char>(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch));
        return p;
    }();
    // Adding A to F in turn gives E, D, C, B, A after five; F then goes on top and A falls off. A
    // new path goes in at the top even when lower entries are free, and unlike reading, adding
    // does not check that the file exists.
    const AddCase cases[] = {
        {"first path", {}, {"A"}, {"A"}},
        {"six files leave the last five, newest on top", {}, {"A", "B", "C", "D", "E", "F"}, {"F", "E", "D", "C", "B"}},
        {"a listed path keeps its place", {"A", "B", "C", "D", "E"}, {"C"}, {"A", "B", "C", "D", "E"}},
        {"letter case of a to z does not matter", {"A", "B", "C", "D", "E"}, {thirdInOtherCase}, {"A", "B", "C", "D", "E"}},
        {"placeholders move down too", {"A"}, {"B"}, {"B", "A"}},
        {"an unlisted path drops the fifth", {"A", "B", "C", "D", "E"}, {"F"}, {"F", "A", "B", "C", "D"}},
        {"missing files are listed as given", {}, {"M"}, {"M"}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecentFiles list;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            list.setCaption(i, path(c.before[i]));
        // The old content shows that the list is written even when the added path is already
        // listed and no caption changes.
        folder.put("Recent.txt", "stale");
        for (const std::string& p : c.added)
            list.add(path(p), listPath);
        const Captions want = expected(c.after);
        EXPECT_EQ(captionsOf(list), want);
        std::string bytes;
        for (const std::string& caption : want)
            bytes += caption + "\r\n";
        EXPECT_EQ(readBytes(listPath), bytes);
    }
}

TEST_F(RecentFilesTest, DeletedFileIsDroppedFromTheFileAtTheNextAddition)
{
    folder.put("Recent.txt", lines({"A", "M", "C"}, "\r\n"));
    RecentFiles list;
    list.read(listPath);
    // A is already listed, so the entries stay as they are, but the write replaces the old file
    // and the line for M goes with it.
    list.add(path("A"), listPath);
    EXPECT_EQ(readBytes(listPath), lines({"A", "C", "empty", "empty", "empty"}, "\r\n"));
}

TEST_F(RecentFilesTest, OnlyAsciiLettersCompareWithoutCase)
{
    struct Case { const char* a; const char* b; bool same; };
    // "[" and "{" (5B and 7B) differ by hex 20, just as "A" and "a" do, and so do "@" and "`".
    // Ignoring that bit for all characters would wrongly match them. É and é differ in their
    // second UTF-8 byte, 89 against A9.
    const Case cases[] = {
        {"C:\\Talk\\A.dlg", "c:\\talk\\a.DLG", true},
        {"/x/\xC3\x89t\xC3\xA9.dlg", "/x/\xC3\xA9t\xC3\xA9.dlg", false},  // É / é
        {"/x/a.dlg", "/x/a.dlg ", false},
        {"/x/[.dlg", "/x/{.dlg", false},  // neighbours of the letters in the table
        {"/x/@.dlg", "/x/`.dlg", false},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentFiles::samePath(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST_F(RecentFilesTest, LineBreakInsideANameCannotAddALine)
{
    RecentFiles list;
    list.add("/x/a\nb.dlg", listPath);
    // The line feed is written as "?", so the list keeps exactly five lines; written as it is,
    // "b.dlg" would be read back as an entry of its own.
    EXPECT_EQ(readBytes(listPath), "/x/a?b.dlg\r\nempty\r\nempty\r\nempty\r\nempty\r\n");
}

TEST_F(RecentFilesTest, UnwritableListRaisesTheCreateErrorAfterChangingTheEntries)
{
    // A regular file where the folder should be: refused even for the administrator.
    const std::string blocker = folder.put("NotAFolder", "keep");
    const std::string badList = blocker + "/Recent.txt";
    RecentFiles list;
    try {
        list.add(path("A"), badList);
        FAIL() << "no failure raised";
    } catch (const core::Failure& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + badList + "\". " + platform::kFileInFolderPartError);
    }
    // The entry is set before the write is tried and is not taken back when that fails.
    EXPECT_EQ(list.caption(0), path("A"));
    EXPECT_EQ(readBytes(blocker), "keep");
}

TEST_F(RecentFilesTest, FailedReplacementLeavesWhatWasThere)
{
    // "Recent.txt" is a folder with a file in it: the new list cannot take its place.
    folder.put("Recent.txt/inside", "old");
    RecentFiles list;
    EXPECT_THROW(list.add(path("A"), listPath), core::Failure);
    EXPECT_EQ(readBytes(folder.file("Recent.txt/inside")), "old");
    // The seven are A to F and the "Recent.txt" folder; the iterator does not descend, so "inside"
    // is not counted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 7)
        << "no temporary file is left beside the list";
}

TEST(RecentMenuText, EveryPathComesBackFromItsMenuText)
{
    // Marks are doubled on the way out and pairs joined on the way back: "&&&" becomes six marks
    // and then three again. "empty" has none and passes unchanged.
    for (const char* p : {"/x/Tom & Jerry.dlg", "/x/&&&.dlg", "/x/plain.dlg", "&", "empty"}) {
        EXPECT_EQ(core::recentEntryPath(core::recentMenuText(p)), p);
    }
    EXPECT_EQ(core::recentMenuText("/x/a&b.dlg"), "/x/a&&b.dlg");
    // A single mark is an access key, not part of the path.
    EXPECT_EQ(core::recentEntryPath("/x/&a&b.dlg"), "/x/ab.dlg");
    // A mark at the very end has no character after it and is dropped as well.
    EXPECT_EQ(core::recentEntryPath("trailing&"), "trailing");
}

} // namespace
