// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlatformFiles.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using core::nativePath;
using scratch::ScratchFolder;

namespace {

// Paths below a scratch folder whose names hold characters from outside any single code page.
class PlatformFiles : public ::testing::Test {
protected:
    // u8path reads the name as UTF-8 on every system, where a plain path constructor would take
    // narrow text in the active code page on Windows. u8string hands back std::string up to C++17;
    // from C++20 on its type differs and this return would not compile.
    std::string at(const std::string& name) const { return (tmp.path() / fs::u8path(name)).u8string(); }
    void put(const std::string& path, const std::string& bytes) const
    {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // when put returns.
        std::ofstream(nativePath(path), std::ios::binary) << bytes;
    }
    std::string bytesOf(const std::string& path) const
    {
        std::ifstream in(nativePath(path), std::ios::binary);
        // A file that cannot be opened gives empty text, so a match with non-empty text also
        // proves that the file is there.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    ScratchFolder tmp;
};

TEST_F(PlatformFiles, OpenCreateReplaceAndRemoveTakeUtf8Names)
{
    const std::string original = at("J\xC3\xB6rg \xD0\x9C\xD0\xBE\xD0\xB8.dlg");  // "Jörg Мои.dlg"
    const std::string fresh = at("\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9.tmp");  // "новый.tmp"

    std::FILE* created = core::createNewFile(fresh);
    ASSERT_NE(created, nullptr) << std::strerror(errno);
    std::fputs("new bytes", created);
    // On Windows createNewFile holds the file for this program alone, so it is closed before
    // replaceFile moves it.
    std::fclose(created);
    put(original, "old bytes");

    // Cleared so that EEXIST can come from no call but the next one.
    errno = 0;
    EXPECT_EQ(core::createNewFile(original), nullptr);  // never opens a file that exists
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(bytesOf(original), "old bytes");

    ASSERT_TRUE(core::replaceFile(fresh, original));
    EXPECT_EQ(bytesOf(original), "new bytes");
    EXPECT_FALSE(fs::exists(nativePath(fresh)));

    std::FILE* read = core::openFileForReading(original);
    ASSERT_NE(read, nullptr);
    // Zero-filled and larger than the nine bytes expected, so the text still ends in a zero when
    // it becomes a string.
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, read), 9u);
    std::fclose(read);
    EXPECT_EQ(std::string(buffer), "new bytes");

    ASSERT_TRUE(core::removeFile(original));
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(PlatformFiles, FailuresLeaveTheReasonInErrno)
{
    const std::string missing = at("fehlt-\xC3\xBC.dlg");
    const std::string other = at("other.dlg");
    put(other, "x");
    struct Case {
        const char* what;
        std::function<bool()> call;  // true on success
        int error;
    };
    // The folder nirgends is never created, so the cases below it fail at the missing parent:
    // neither call makes the folders above its target.
    const Case cases[] = {
        {"open a missing file", [&] { return core::openFileForReading(missing) != nullptr; }, ENOENT},
        {"replace from a missing file", [&] { return core::replaceFile(missing, other); }, ENOENT},
        {"remove a missing file", [&] { return core::removeFile(missing); }, ENOENT},
        {"create below a missing folder", [&] { return core::createNewFile(at("nirgends/x.dlg")) != nullptr; }, ENOENT},
        {"make a folder below a missing one",
         [&] { return core::makeFolder(at("nirgends/\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0")); }, ENOENT},
        {"make a folder whose name is taken", [&] { return core::makeFolder(other); }, EEXIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errno = 0;
        EXPECT_FALSE(c.call());
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    // The failed replace named this file as its target; its content has to survive.
    EXPECT_EQ(bytesOf(other), "x");
}

TEST_F(PlatformFiles, MakeFolderCreatesOneLevelWithItsName)
{
    const std::string folder = at("\xD0\x9C\xD0\xBE\xD0\xB8 \xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B");
    ASSERT_TRUE(core::makeFolder(folder));
    EXPECT_TRUE(fs::is_directory(nativePath(folder)));
    EXPECT_EQ(fs::directory_iterator(tmp.path())->path().filename().u8string(),
              "\xD0\x9C\xD0\xBE\xD0\xB8 \xD0\xB4\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82\xD1\x8B");
}

TEST(RunningProgram, PathNamesThisTestProgram)
{
    const std::string path = core::runningProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::is_regular_file(nativePath(path))) << path;
    // stem drops the .exe that Windows adds, so one name serves everywhere. Renaming the test
    // program means changing this text.
    EXPECT_EQ(nativePath(path).stem().u8string(), "core_tests");
    EXPECT_TRUE(nativePath(path).is_absolute()) << path;
}

TEST_F(PlatformFiles, AFileOpenForReadingTakesNoWriterMeanwhile)
{
#ifndef _WIN32
    GTEST_SKIP() << "files have no share modes here: another program may always open a file for writing";
#else
    const std::string path = at("geteilt-\xC3\xA4.dlg");
    put(path, "shared");
    std::FILE* reader = core::openFileForReading(path);
    ASSERT_NE(reader, nullptr);
    std::FILE* secondReader = core::openFileForReading(path);
    EXPECT_NE(secondReader, nullptr);  // other readers are welcome
    // The mode r+b asks for reading and writing without creating or emptying the file, so the
    // attempt leaves the content alone.
    std::FILE* writer = _wfopen(nativePath(path).c_str(), L"r+b");
    EXPECT_EQ(writer, nullptr);
    if (writer)
        std::fclose(writer);
    if (secondReader)
        std::fclose(secondReader);
    // Both readers have to be closed before the next open for writing can succeed.
    std::fclose(reader);
    writer = _wfopen(nativePath(path).c_str(), L"r+b");
    EXPECT_NE(writer, nullptr);  // and writers once it is closed
    if (writer)
        std::fclose(writer);

    // A file being written is held for this program alone.
    const std::string fresh = at("neu.tmp");
    std::FILE* created = core::createNewFile(fresh);
    ASSERT_NE(created, nullptr);
    // Even a plain reader is refused while the handle from createNewFile is open.
    std::FILE* peek = _wfopen(nativePath(fresh).c_str(), L"rb");
    EXPECT_EQ(peek, nullptr);
    if (peek)
        std::fclose(peek);
    std::fclose(created);
#endif
}

} // namespace
