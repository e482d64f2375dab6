// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KitFolder.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using scratch::ScratchFolder;
using scratch::readBytes;

namespace {

using Snapshot = std::map<std::string, std::string>;

// A kit's data as the build lays it out and the package installs it.
const Snapshot kKitData = {
    {"Fonts/dummy_font.txt", " !\"#ABC"},
    {"Fonts/dummy_font1.txt", " !\"#"},
    {"Configs/sample.ini", "[Main]\r\nStarton=Click\r\n"},
    {"Images/scene/back.bmp", "BM-picture"},
};

// Turns each map entry into one file whose contents are the entry's value, so a "<dir>" entry,
// which stands for a folder in a snapshot, must not be passed here: it would become a file holding
// that text.
void putAll(const ScratchFolder& folder, const std::string& below, const Snapshot& files)
{
    for (const auto& [path, bytes] : files)
        folder.put(below + "/" + path, bytes);
}

// The files and folders below one folder of the scratch folder, relative to it.
Snapshot below(const ScratchFolder& folder, const std::string& sub)
{
    Snapshot out;
    // The slash in the prefix leaves out the folder's own entry and neighbours that merely begin
    // with the same letters. With sub "user", "user/Fonts/a.txt" is kept and, cut after 4 + 1
    // characters, becomes "Fonts/a.txt"; "user2/a.txt" is not.
    for (const auto& [path, bytes] : folder.snapshot())
        if (path.rfind(sub + "/", 0) == 0)
            out[path.substr(sub.size() + 1)] = bytes;
    return out;
}

// What a complete kit folder holds for kKitData: every layout folder and every data file.
Snapshot completed(Snapshot extra = {})
{
    // Snapshots list folders as well as files, so Images/scene needs an entry of its own although
    // a file below it implies it. The bin and Projects folders have no data in kKitData and are
    // expected empty; the marker is an empty file.
    Snapshot out = {{"Fonts", "<dir>"}, {"Configs", "<dir>"}, {"Images", "<dir>"}, {"Images/scene", "<dir>"},
                    {"bin", "<dir>"},   {"Projects", "<dir>"},  {".filled-from-kit", ""}};
    for (const auto& [path, bytes] : kKitData)
        out[path] = bytes;
    // Comes last so that an extra entry replaces the kit's entry of the same path, as "mine" does
    // for Fonts/dummy_font.txt.
    for (const auto& [path, bytes] : extra)
        out[path] = bytes;
    return out;
}

// Fixed answers for the writability check of chooseKitFolder. They ignore the path, so the choice
// can be tested for both answers whatever the account running the tests is allowed to write.
bool always(const std::string&) { return true; }
bool never(const std::string&) { return false; }

TEST(KitFolder, ChoosesWhereTheKitKeepsItsFiles)
{
    ScratchFolder folder;
    // A kit run from its own folder, and an installed one: programs in bin, data in share/convoria.
    putAll(folder, "own", kKitData);
    putAll(folder, "usr/share/convoria", kKitData);
    // Programs and data lie under the same usr folder, and only the program folder is passed in,
    // so the data has to be found from there.
    fs::create_directories(folder.file("usr/bin"));
    fs::create_directories(folder.file("bare"));
    const std::string own = folder.file("own");
    const std::string installedBin = folder.file("usr/bin");
    // Results are compared as text, so the expected path must be in resolved form; a temporary
    // folder reached through a symbolic link would otherwise be spelled differently.
    const std::string installedData = fs::weakly_canonical(folder.file("usr/share/convoria")).u8string();
    // Only named, not created: the last check of this test depends on it not existing.
    const std::string user = folder.file("home/.local/share/convoria");

    // One call of chooseKitFolder and its expected result. An empty userData means that there is
    // no user folder, and an empty readOnlyData that there is nothing to copy from.
    struct Case {
        const char* name;
        std::string programDir, userData;
        core::WritableCheck writable;
        std::string folder, readOnlyData;
    };
    // A program folder that holds the kit data is used itself when it is writable. Otherwise the
    // user folder is chosen together with the data to fill it from, and without a user folder the
    // place of the data is used as it stands. For the installed layout the answer of the check
    // changes nothing: both rows with a user folder expect the same. A folder without any data to
    // find is returned even when it is read-only.
    const Case cases[] = {
        {"own folder, writable", own, user, always, own, ""},
        {"own folder, read-only", own, user, never, user, own},
        {"own folder, read-only, no user folder", own, "", never, own, ""},
        {"installed, read-only", installedBin, user, never, user, installedData},
        {"installed, writable (root)", installedBin, user, always, user, installedData},
        {"installed, no user folder", installedBin, "", never, installedData, ""},
        {"neither: the folder of the program", folder.file("bare"), user, never, folder.file("bare"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const core::KitFolder chosen = core::chooseKitFolder(c.programDir, c.userData, c.writable);
        EXPECT_EQ(chosen.folder, c.folder);
        EXPECT_EQ(chosen.readOnlyData, c.readOnlyData);
    }
    EXPECT_FALSE(fs::exists(user)) << "choosing creates nothing";
}

TEST(KitFolder, FirstStartFillsTheUserFolder)
{
    ScratchFolder folder;
    putAll(folder, "installed", kKitData);
    // Files beside the layout folders are the programs and one user's lists: never copied.
    folder.put("installed/Convoria", "\x7f" "ELF");
    folder.put("installed/Recent.txt", "empty\r\n");
    // Taken before the copy, to show afterwards that filling the user folder leaves the source as
    // it was.
    const Snapshot installedBefore = below(folder, "installed");

    ASSERT_TRUE(core::completeKitFolder(folder.file("installed"), folder.file("user")));
    // The whole content is compared, not just the presence of the kit files, so a copied Convoria
    // or Recent.txt would fail here.
    EXPECT_EQ(below(folder, "user"), completed());
    EXPECT_EQ(below(folder, "installed"), installedBefore);
}

TEST(KitFolder, UserFilesAreNeverReplaced)
{
    ScratchFolder folder;
    putAll(folder, "installed", kKitData);
    // This first run leaves the marker .filled-from-kit in the user folder. The second run below
    // meets it, and that is the case under test.
    ASSERT_TRUE(core::completeKitFolder(folder.file("installed"), folder.file("user")));
    // The author changes a character file, writes lists and projects, and deletes a sample.
    const Snapshot own = {{"Fonts/dummy_font.txt", "mine"},
                          {"Fonts/temp.bmp", "BM-sheet"},
                          {"Recent.txt", "/home/u/talk.dlg\r\nempty\r\n"},
                          {"Projects/talk/WDLAction.wdl", "//"}};
    for (const auto& [path, bytes] : own)
        folder.put("user/" + path, bytes);
    fs::remove(folder.file("user/Configs/sample.ini"));
    fs::remove_all(folder.file("user/Images/scene"));

    ASSERT_TRUE(core::completeKitFolder(folder.file("installed"), folder.file("user")));
    // The first entry replaces the kit's text for that font, the others are added. Projects/talk
    // is listed separately because the snapshot reports the folder as well as the file in it.
    Snapshot expected = completed({{"Fonts/dummy_font.txt", "mine"},
                                   {"Fonts/temp.bmp", "BM-sheet"},
                                   {"Recent.txt", "/home/u/talk.dlg\r\nempty\r\n"},
                                   {"Projects/talk", "<dir>"},
                                   {"Projects/talk/WDLAction.wdl", "//"}});
    // completed() contains all kit data, so what was deleted has to be taken out again. Images
    // stays in the expectation because it is a layout folder, while Images/scene exists only for
    // its data and must not return.
    for (const char* removed : {"Configs/sample.ini", "Images/scene", "Images/scene/back.bmp"})
        expected.erase(removed);
    EXPECT_EQ(below(folder, "user"), expected) << "nothing of the author's changes is undone";
}

TEST(KitFolder, AProgramFolderThatCannotBeWrittenFillsTheUserFolderOnceWithoutItsProjects)
{
    ScratchFolder folder;
    putAll(folder, "kit", kKitData);
    // Projects generated while the folder could still be written: the author's, not the kit's.
    const Snapshot projects = {{"Projects/talk/WDLAction.wdl", "//"}, {"Projects/old/old.dlg", "TPF0"}};
    putAll(folder, "kit", projects);
    // The folder on disk may well be writable; the fixed answer makes it count as read-only
    // without touching its permissions.
    const core::KitFolder chosen = core::chooseKitFolder(folder.file("kit"), folder.file("user"), never);
    ASSERT_EQ(chosen.folder, folder.file("user"));
    ASSERT_EQ(chosen.readOnlyData, folder.file("kit"));

    ASSERT_TRUE(core::completeKitFolder(chosen.readOnlyData, chosen.folder));
    // completed() has Projects without anything below it, so a copy of talk or old would show up
    // as a difference.
    EXPECT_EQ(below(folder, "user"), completed());
    // The author generates a project and later removes it, and removes a font file.
    folder.put("user/Projects/mine/WDLAction.wdl", "//");
    fs::remove_all(folder.file("user/Projects/mine"));
    fs::remove(folder.file("user/Fonts/dummy_font1.txt"));
    // Two more starts after the deletions, so that a file brought back by either the second or the
    // third run is noticed.
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE(core::completeKitFolder(chosen.readOnlyData, chosen.folder));
    Snapshot expected = completed();
    // Only the font is taken out: Projects/mine was made and removed again between the runs and
    // leaves no difference.
    expected.erase("Fonts/dummy_font1.txt");
    EXPECT_EQ(below(folder, "user"), expected);
    // A layout folder the kit needs is made again, empty.
    fs::remove_all(folder.file("user/Projects"));
    ASSERT_TRUE(core::completeKitFolder(chosen.readOnlyData, chosen.folder));
    // The two checks belong together: the folder has to return although the marker exists, but the
    // projects of the read-only kit must still stay out of it.
    EXPECT_TRUE(fs::is_directory(folder.file("user/Projects")));
    EXPECT_TRUE(fs::is_empty(folder.file("user/Projects")));
}

TEST(KitFolder, WhatCannotBeCopiedIsReported)
{
    ScratchFolder folder;
    putAll(folder, "installed", kKitData);
    // A file that occupies the name of a layout folder makes creating that folder fail for any
    // account, which permission bits would not do for root.
    folder.put("user/Images", "a file where the folder should be");
    EXPECT_FALSE(core::completeKitFolder(folder.file("installed"), folder.file("user")));
    // Everything else is there all the same, and the file is left as it was.
    Snapshot expected = completed();
    // Nothing below Images can exist while a file has that name, so both entries under it go; the
    // entry for Images itself then changes from a folder to the text of the file.
    expected.erase("Images/scene");
    expected.erase("Images/scene/back.bmp");
    expected.erase(".filled-from-kit");  // tried again at the next start
    expected["Images"] = "a file where the folder should be";
    EXPECT_EQ(below(folder, "user"), expected);
}

TEST(KitFolder, CopiesCanBeWrittenByTheirOwner)
{
    ScratchFolder folder;
    putAll(folder, "installed", kKitData);
    // The source can be read but not written, even by its owner. A plain copy that takes over the
    // permissions would hand the user a file that cannot be edited.
    fs::permissions(folder.file("installed/Fonts/dummy_font.txt"), fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(core::completeKitFolder(folder.file("installed"), folder.file("user")));
    const fs::perms copied = fs::status(folder.file("user/Fonts/dummy_font.txt")).permissions();
    // Only the owner's write bit is looked at, since the other bits of the copy may depend on the
    // platform and its settings.
    EXPECT_NE(copied & fs::perms::owner_write, fs::perms::none);
}

TEST(KitFolder, WritabilityIsTriedAndLeavesNoTrace)
{
    ScratchFolder folder;
    fs::create_directories(folder.file("open"));
    EXPECT_TRUE(core::folderIsWritable(folder.file("open")));
    // The answer comes from trying to write, so whatever was made for the attempt must be gone by
    // now.
    EXPECT_TRUE(fs::is_empty(folder.file("open")));
    EXPECT_FALSE(core::folderIsWritable(folder.file("missing")));
    folder.put("file", "x");
    // An existing path is not enough: a regular file that could be written itself still does not
    // count as a writable folder.
    EXPECT_FALSE(core::folderIsWritable(folder.file("file")));
#ifdef __linux__
    // No one, root included, creates files in /proc.
    EXPECT_FALSE(core::folderIsWritable("/proc"));
#endif
#ifndef _WIN32
    // (Windows keeps no such bits on folders: a read-only folder still takes new files.)
    if (::geteuid() != 0) {
        // Left out for root, whom permission bits do not keep from creating files.
        fs::create_directories(folder.file("locked"));
        // Read and execute let the owner list and enter the folder; without the write bit no entry
        // can be added to it.
        fs::permissions(folder.file("locked"), fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_FALSE(core::folderIsWritable(folder.file("locked")));
        fs::permissions(folder.file("locked"), fs::perms::owner_all);
    }
#endif
}

#ifdef _WIN32
TEST(KitFolder, UserDataFolderFromTheEnvironment)
{
    const wchar_t* old = _wgetenv(L"APPDATA");
    // Copied before the variable is changed, because the returned pointer leads into the
    // environment and may no longer be valid after _wputenv_s.
    const std::wstring saved = old ? old : L"";
    _wputenv_s(L"APPDATA", L"C:\\Users\\J\u00F6rg\\AppData\\Roaming");
    // The variable is read as wide characters and the result is UTF-8, so the one character U+00F6
    // is expected as the two bytes C3 B6.
    EXPECT_EQ(core::userDataFolderFromEnvironment(), "C:\\Users\\J\xC3\xB6rg\\AppData\\Roaming\\Convoria");
    _wputenv_s(L"APPDATA", L"");  // removes it
    EXPECT_EQ(core::userDataFolderFromEnvironment(), "");
    // If APPDATA was not set at the start, saved is empty, and writing an empty value removes the
    // variable again, which restores that state too.
    _wputenv_s(L"APPDATA", saved.c_str());
}
#else
TEST(KitFolder, UserDataFolderFromTheEnvironment)
{
    struct Case {
        const char* dataHome;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    // An absolute XDG_DATA_HOME wins over HOME. A relative one is ignored like an unset one, so
    // both lead to .local/share below HOME. With an empty value and no HOME there is no folder to
    // name, and the result is empty.
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/convoria"},
        {nullptr, "/home/u", "/home/u/.local/share/convoria"},
        {"relative/data", "/home/u", "/home/u/.local/share/convoria"},
        {"", nullptr, ""},
    };
    const char* oldHome = std::getenv("HOME");
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // The texts are copied because setenv and unsetenv may invalidate what getenv returned. After
    // the loop the old pointers are only compared with null, to tell a variable that was unset
    // from one that was empty.
    const std::string savedHome = oldHome ? oldHome : "";
    const std::string savedData = oldData ? oldData : "";
    for (const Case& c : cases) {
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        // Null removes the variable while "" sets it to an empty value, so the two cases stay
        // distinct. The variables belong to the whole process and are restored after the loop.
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(core::userDataFolderFromEnvironment(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
    }
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
    oldData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
}
#endif

TEST(KitFolder, PrepareUsesAWritableOwnFolderAsItIs)
{
    ScratchFolder folder;
    putAll(folder, "own", kKitData);
    // Covers the whole scratch folder and not just "own", so that creating the user folder would
    // be noticed as well.
    const Snapshot before = folder.snapshot();
    EXPECT_EQ(core::prepareKitFolder(folder.file("own"), folder.file("user")), folder.file("own"));
    EXPECT_EQ(folder.snapshot(), before);
}

TEST(KitFolder, PrepareFillsTheUserFolderOfAnInstalledKit)
{
    ScratchFolder folder;
    putAll(folder, "usr/share/convoria", kKitData);
    fs::create_directories(folder.file("usr/bin"));
    const std::string user = folder.file("data/convoria");
    // Here the real writability check runs, and usr/bin can be written. The user folder is
    // expected all the same, because the data lies outside the program folder. Neither data nor
    // data/convoria exists yet, so both levels have to be made.
    EXPECT_EQ(core::prepareKitFolder(folder.file("usr/bin"), user), user);
    EXPECT_EQ(below(folder, "data/convoria"), completed());
}

} // namespace
