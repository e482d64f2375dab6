// SPDX-License-Identifier: GPL-3.0-or-later
// The one writer and the one reader of the kit: which files a save may replace, and which
// names a reader may open.
#include "core/SafeFile.h"

#include "core/DialogFile.h"
#include "core/Failure.h"
#include "core/IniFile.h"
#include "core/PanelConfig.h"
#include "core/PlatformFiles.h"
#include "core/RecentFiles.h"
#ifndef _WIN32
#include "ChildProcess.h"
#endif
#ifndef _WIN32
#include "FifoWatch.h"
#endif
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <set>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#endif

namespace fs = std::filesystem;
using scratch::ScratchFolder;

namespace {

// Runs the save and read functions of core against closed folders, links, devices, size limits and
// sudden death, and compares the bytes, inodes and names left on disk. writers() puts four ways of
// saving behind one interface, so the tests can send each through the same tables. Steps that need
// fewer rights, a size limit or a crash run in a child process, whose returned string the parent
// checks. Tests that need POSIX features skip themselves on Windows.
const std::string kOldBytes = "old content\r\n";

// One writer of the kit: writes to path and throws core::Failure when it cannot.
struct Writer {
    // Also part of a folder name, and the key by which WriteFailuresCarryTheSystemsReason finds
    // the expected message, so a new writer needs an entry there too.
    const char* name;
    std::function<void(const std::string& path)> write;
    std::function<bool(const std::string& bytes)> wrote;   // the file holds what it writes
    std::function<std::string(const std::string& path, int error)> refusal;  // its message when the file cannot be created
};

// What a write came to: "written", or the message of the failure that stopped it.
[[maybe_unused]] std::string outcomeOf(const std::function<void()>& write)
{
    // Only core::Failure is turned into text. Another exception passes through and is not mistaken
    // for a refusal.
    try {
        write();
        return "written";
    } catch (const core::Failure& f) {
        return f.what();
    }
}

core::DialogTree smallTree()
{
    // Built anew on each call with the same content, so the conversation writer can save one tree
    // and compare with the serialized bytes of another.
    core::DialogTree tree;
    core::DialogNode* root = tree.addTopLevel("Root");
    tree.addChild(root, "Config = /panels/panel.ini");
    tree.addTopLevel("Dialog1");
    return tree;
}

std::string cannotCreate(const std::string& path, int error)
{
    // Shared by the writers that use this wording; PanelConfig words its refusal differently and
    // brings its own function.
    return "Cannot create file \"" + path + "\". " + core::systemErrorText(error);
}

std::vector<Writer> writers()
{
    return {
        {"whole file",
         [](const std::string& path) {
             // writeFileSafely reports through its result and an error number. The wrapper turns
             // that into the Failure that outcomeOf expects.
             int error = 0;
             if (!core::writeFileSafely(path, "new bytes", &error))
                 throw core::Failure("Cannot create file \"" + path + "\". " + core::systemErrorText(error));
         },
         [](const std::string& bytes) { return bytes == "new bytes"; }, cannotCreate},
        {"conversation",
         [](const std::string& path) { core::save(smallTree(), path); },
         [](const std::string& bytes) { return bytes == core::serializeDialog(smallTree()); }, cannotCreate},
        {"recent list",
         [](const std::string& path) {
             // Starts empty, so a single add gives a file of five lines: the new path and four
             // times "empty".
             core::RecentFiles list;
             list.add("/games/talk.dlg", path);
         },
         [](const std::string& bytes) { return bytes == "/games/talk.dlg\r\nempty\r\nempty\r\nempty\r\nempty\r\n"; },
         cannotCreate},
        {"PanelConfig",
         [](const std::string& path) {
             // Only one value is set and the check reads only that key back, so the rest of the
             // file's layout does not matter here.
             core::PanelConfig config;
             config.bgImage = "/pictures/bg.bmp";
             core::save_config(config, path);
         },
         [](const std::string& bytes) {
             return core::IniDocument::fromBytes(bytes).readString("Appearance", "bgimage") == "/pictures/bg.bmp";
         },
         [](const std::string& path, int error) { return "Unable to write to " + path + ": " + core::systemErrorText(error); }},
    };
}

#ifndef _WIN32
// A UNIX socket bound to a name in the folder.
class BoundSocket {
public:
    explicit BoundSocket(const std::string& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path has to be shorter than sun_path, because the zeroed rest of the array supplies
        // the terminating null. A path that is too long leaves bound_ false, which the tests
        // assert on.
        if (fd_ >= 0 && path.size() < sizeof address.sun_path) {
            path.copy(address.sun_path, path.size());
            bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
    }
    ~BoundSocket()
    {
        // Closing does not remove the name from the folder; that is left to the removal of the
        // scratch folder.
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool bound() const { return bound_; }

private:
    int fd_ = -1;
    bool bound_ = false;
};
#endif

// WrittenInPlace and WrittenBeside both end with the new bytes under the old name. The inode tells
// them apart: it stays the same in place and changes when a new file takes over.
enum class Outcome { Refused, WrittenInPlace, WrittenBeside, Created };

struct Situation {
    const char* name;
    bool fileThere;
    // Without meaning when fileThere is false.
    mode_t fileMode;
    bool fileOfAnotherUser;  // the file belongs to root, not to the user who saves
    mode_t folderMode;
    Outcome expected;
};

// What creating the file in place would do decides: a file the user may not write is refused,
// untouched; where only the folder is closed, the file is written in place.
const Situation kSituations[] = {
    {"read-only file", true, 0444, false, 0755, Outcome::Refused},
    {"file of another user", true, 0644, true, 0755, Outcome::Refused},
    {"read-only file in a closed folder", true, 0444, false, 0555, Outcome::Refused},
    {"writable file in a closed folder", true, 0644, false, 0555, Outcome::WrittenInPlace},
    {"new file in a closed folder", false, 0, false, 0555, Outcome::Refused},
    {"writable file in a writable folder", true, 0644, false, 0755, Outcome::WrittenBeside},
    {"new file in a writable folder", false, 0, false, 0755, Outcome::Created},
};

std::set<std::string> namesIn(const fs::path& folder)
{
    // A set, because a directory lists its entries in no fixed order. Hidden names are included,
    // so a leftover temporary cannot escape the comparison.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

ino_t inodeOf(const std::string& path)
{
    struct stat st {};
    // Follows links. The 0 for a missing file lets the caller ask before the target exists.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(SafeFileWriter, SavesWhereACreateInPlaceWouldAndNowhereElse)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    ScratchFolder scratch;
    for (const Writer& writer : writers()) {
        for (const Situation& s : kSituations) {
            SCOPED_TRACE(std::string(writer.name) + ", " + s.name);
            // Only root can give files away, so without root this row is skipped with a note and
            // the others still run.
            if (s.fileOfAnotherUser && !childprocess::runningAsRoot()) {
                std::printf("skipped (needs root to give a file to another user): %s, %s\n", writer.name, s.name);
                continue;
            }
            // One folder for each writer and situation, so leftovers of one case cannot show up in
            // the listing of another.
            const fs::path folder = scratch.path() / (std::string(writer.name) + " - " + s.name);
            fs::create_directories(folder);
            const std::string target = (folder / "target.file").string();
            if (s.fileThere) {
                std::ofstream(target, std::ios::binary) << kOldBytes;
                ASSERT_EQ(::chmod(target.c_str(), s.fileMode), 0);
                // The child gives up root's rights, so under root the file must first be handed to
                // the child's user. In the row for another user's file it stays with root on
                // purpose.
                if (childprocess::runningAsRoot() && !s.fileOfAnotherUser) {
                    ASSERT_EQ(::chown(target.c_str(), childprocess::childUser(), childprocess::childGroup()), 0);
                }
            }
            if (childprocess::runningAsRoot()) {
                ASSERT_EQ(::chown(folder.c_str(), childprocess::childUser(), childprocess::childGroup()), 0);
            }
            // Done last, since mode 0555 would keep a run without root from creating the target.
            // The folder is opened again after the child has ended, so that it can be cleaned up.
            ASSERT_EQ(::chmod(folder.c_str(), s.folderMode), 0);
            const ino_t before = inodeOf(target);

            // Root passes over permission bits, so the save runs in a child that drops those
            // rights. The -1 sets no limit on file sizes.
            const std::string result = childprocess::run(
                [&] { return outcomeOf([&] { writer.write(target); }); },
                {true, -1});

            ::chmod(folder.c_str(), 0755);
            const std::string bytes = scratch::readBytes(target);
            switch (s.expected) {
            case Outcome::Refused:
                // Each refused row comes down to a missing permission, on the file or on the
                // folder, so the one error is EACCES.
                EXPECT_EQ(result, writer.refusal(target, EACCES));
                if (s.fileThere) {
                    EXPECT_EQ(bytes, kOldBytes);
                } else {
                    EXPECT_FALSE(fs::exists(target));
                }
                break;
            case Outcome::WrittenInPlace:
            case Outcome::WrittenBeside:
            case Outcome::Created:
                EXPECT_EQ(result, "written");
                EXPECT_TRUE(writer.wrote(bytes)) << bytes;
                if (s.expected == Outcome::WrittenInPlace) {
                    // The same inode shows that the existing file was rewritten and not replaced.
                    EXPECT_EQ(inodeOf(target), before);
                }
                if (s.expected == Outcome::WrittenBeside) {
                    EXPECT_NE(inodeOf(target), before);  // a new file took the old one's place
                }
                break;
            }
            // Nothing is left beside the target.
            EXPECT_EQ(namesIn(folder), s.fileThere || s.expected != Outcome::Refused
                                           ? std::set<std::string>{"target.file"}
                                           : std::set<std::string>{});
        }
    }
#endif
}

TEST(SafeFileWriter, WritingInPlaceKeepsThePermissionsAndTheFileOfALink)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    ScratchFolder scratch;
    const fs::path folder = scratch.path() / "closed";
    fs::create_directories(folder);
    const std::string target = (folder / "panel.ini").string();
    std::ofstream(target, std::ios::binary) << kOldBytes;
    ::chmod(target.c_str(), 0640);
    // The link stands outside the closed folder. A writer that judged by the link's own folder
    // could write there and replace the link with a file.
    const std::string link = scratch.file("link.ini");
    fs::create_symlink(target, link);
    if (childprocess::runningAsRoot()) {
        ASSERT_EQ(::chown(target.c_str(), childprocess::childUser(), childprocess::childGroup()), 0);
        ASSERT_EQ(::chown(folder.c_str(), childprocess::childUser(), childprocess::childGroup()), 0);
    }
    // With the folder closed and the file writable, rewriting the file behind the link is the only
    // way left to save.
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const std::string result = childprocess::run(
        [&] {
            core::SafeFileWriter writer;
            if (!writer.open(link))
                return "open: " + core::systemErrorText(writer.errorNumber());
            // Asked between open and commit, as the way of writing is settled once open has
            // succeeded.
            const bool inPlace = writer.inPlace();
            writer.write("fresh");
            if (!writer.commit())
                return "commit: " + core::systemErrorText(writer.errorNumber());
            return std::string(inPlace ? "in place" : "beside");
        },
        {true, -1});
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(result, "in place");
    EXPECT_EQ(scratch::readBytes(target), "fresh");
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // st_mode also carries the file type, so the mask keeps only the permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
}

TEST(SafeFileWriter, CreateNewNeverReplacesAndRemovesWhatItDidNotFinish)
{
    ScratchFolder scratch;
    const std::string taken = scratch.put("taken.bmp", "first");
    core::SafeFileWriter writer;
    // CreateNew has to fail on a name that is taken, even though the file there could be written.
    EXPECT_FALSE(writer.open(taken, core::SafeFileWriter::Mode::CreateNew));
    EXPECT_EQ(writer.errorNumber(), EEXIST);
    EXPECT_EQ(scratch::readBytes(taken), "first");

    const std::string fresh = scratch.file("fresh.bmp");
    {
        // The inner block ends the writer's life without a commit, so its destructor has to remove
        // the file again.
        core::SafeFileWriter unfinished;
        ASSERT_TRUE(unfinished.open(fresh, core::SafeFileWriter::Mode::CreateNew));
        unfinished.write("part");
        // In this mode the file stands under its final name before the commit, which is why an
        // abandoned writer has something to remove.
        EXPECT_TRUE(fs::exists(fresh));
    }  // never committed
    EXPECT_FALSE(fs::exists(fresh));

    // The same name works again, which also shows that the abandoned attempt left nothing in the
    // way.
    core::SafeFileWriter finished;
    ASSERT_TRUE(finished.open(fresh, core::SafeFileWriter::Mode::CreateNew));
    finished.write("whole");
    ASSERT_TRUE(finished.commit());
    EXPECT_EQ(scratch::readBytes(fresh), "whole");
}

TEST(SafeFileWriter, AWriteThatRunsOutOfRoomLeavesThePreviousFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    ScratchFolder scratch;
    const std::string target = scratch.put("talk.dlg", kOldBytes);
    const std::string result = childprocess::run(
        [&] {
            int error = 0;
            // 4096 bytes against a limit of 1024, so the write stops partway with EFBIG. The first
            // option is false because this case does not depend on permissions.
            return core::writeFileSafely(target, std::string(4096, 'x'), &error) ? std::string("written")
                                                                                 : core::systemErrorText(error);
        },
        {false, 1024});
    EXPECT_EQ(result, core::systemErrorText(EFBIG));
    EXPECT_EQ(scratch::readBytes(target), kOldBytes);
    // The listing shows that the half-written data did not stay behind under another name.
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"talk.dlg"});
#endif
}

#ifndef _WIN32
// What kind of file a name stands for, without following a link: 'f' regular file, 'p' FIFO,
// 'c' device, 's' socket, 'l' link, 'd' folder, '-' nothing.
char kindOf(const std::string& path)
{
    struct stat st {};
    // lstat describes the link itself where stat would describe its target. A failure of any sort
    // counts as nothing there.
    if (::lstat(path.c_str(), &st) != 0)
        return '-';
    if (S_ISREG(st.st_mode))
        return 'f';
    if (S_ISFIFO(st.st_mode))
        return 'p';
    if (S_ISCHR(st.st_mode))
        return 'c';
    if (S_ISSOCK(st.st_mode))
        return 's';
    if (S_ISLNK(st.st_mode))
        return 'l';
    // '?' is left for the kinds not listed, such as a block device.
    return S_ISDIR(st.st_mode) ? 'd' : '?';
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        // Tells an unset variable from one set to an empty text, so the destructor can remove it
        // again instead of leaving it empty. The old value is copied before setenv, which may
        // invalidate the pointer from getenv.
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as a string literal does.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Runs a write in this child process with a limit on file sizes that ends the process the
// moment a write passes it, as a kill during the save would.
std::string diesAtFileSize(long limit, const std::function<void()>& write)
{
    // The default action of this signal ends the process. Were it ignored, the write would fail
    // with EFBIG and the writer could still tidy up, which is not the case wanted here. Both the
    // signal action and the limit last as long as the process, so this belongs in a child.
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0)
        return "<cannot limit file sizes>";
    write();
    // Reached only when the write did not pass the limit; the tests expect a "<child died" result
    // instead.
    return "lived";
}
#endif

TEST(SafeFileWriter, RefusesATargetThatIsNoRegularFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs FIFOs, sockets and device nodes; Windows has no such files";
#else
    struct Target {
        const char* name;
        char kind;   // what the name stands for
        bool link;   // reached through a symbolic link
        bool root;   // needs root (a device node of its own)
    };
    const Target targets[] = {
        {"FIFO", 'p', false, false},          {"link to a FIFO", 'p', true, false},
        {"socket", 's', false, false},        {"device", 'c', false, true},
        {"link to a device", 'c', true, true},
    };
    for (const Writer& writer : writers()) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(writer.name) + ", " + t.name);
            if (t.root && !childprocess::runningAsRoot()) {
                std::printf("skipped (needs root to make a device node): %s, %s\n", writer.name, t.name);
                continue;
            }
            ScratchFolder scratch;
            const std::string node = scratch.file("node");
            // Declared outside the branches so that the socket stays open while the writer tries
            // its name.
            std::unique_ptr<BoundSocket> socket;
            if (t.kind == 'p') {
                ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);
            } else if (t.kind == 's') {
                socket = std::make_unique<BoundSocket>(node);
                ASSERT_TRUE(socket->bound());
            } else {
                ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // a null device
            }
            std::string target = node;
            if (t.link) {
                target = scratch.file("link.out");
                fs::create_symlink(node, target);
            }
            // Runs in the test process itself: the kind of file has to be refused whatever the
            // rights. A writer that simply opened the FIFO for writing would wait here for a
            // reader.
            const std::string message = outcomeOf([&] { writer.write(target); });
            // The message names the path the caller gave, so for a link it is the link and not the
            // node behind it.
            EXPECT_EQ(message, writer.refusal(target, core::kErrorNotARegularFile));
            // The node must still be a FIFO, socket or device. A save that wrote beside it and
            // renamed would have left a regular file in its place.
            EXPECT_EQ(kindOf(node), t.kind);
            EXPECT_EQ(kindOf(target), t.link ? 'l' : t.kind);
            const std::set<std::string> names =
                t.link ? std::set<std::string>{"node", "link.out"} : std::set<std::string>{"node"};
            EXPECT_EQ(namesIn(scratch.path()), names);
        }
    }
#endif
}

TEST(SafeFileWriter, WriteFailuresCarryTheSystemsReason)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that takes a resource limit; Windows has none";
#else
    // Expected messages for a write that fails after the file could be opened, which read
    // differently from the refusals in writers(). An empty function marks a writer that is not
    // checked here.
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> expected = {
        {"whole file", {}},
        {"conversation",
         [](const std::string& path) {
             return "Stream write error. Cannot write file \"" + path + "\". " + core::systemErrorText(EFBIG);
         }},
        {"recent list",
         [](const std::string& path) {
             return "Cannot write file \"" + path + "\". " + core::systemErrorText(EFBIG);
         }},
        {"PanelConfig",
         [](const std::string& path) { return "Unable to write to " + path + ": " + core::systemErrorText(EFBIG); }},
    };
    for (const Writer& writer : writers()) {
        const auto match = std::find_if(expected.begin(), expected.end(),
                                        [&](const auto& e) { return e.first == std::string(writer.name); });
        // Stops the test when a writer has no entry, before match is dereferenced.
        ASSERT_NE(match, expected.end()) << writer.name;
        if (!match->second)
            continue;  // gives only the error number (AWriteThatRunsOutOfRoomLeavesThePreviousFile)
        SCOPED_TRACE(writer.name);
        ScratchFolder scratch;
        const std::string target = scratch.put("target.file", kOldBytes);
        // Sixteen bytes are fewer than any of these three writers puts out; the recent list alone
        // needs 17 for its first line. So each of them runs into EFBIG.
        const std::string result = childprocess::run(
            [&] { return outcomeOf([&] { writer.write(target); }); },
            {false, 16});
        EXPECT_EQ(result, match->second(target));
        EXPECT_EQ(scratch::readBytes(target), kOldBytes);
    }
#endif
}

TEST(SafeFileWriter, ASaveCutOffLeavesNoTemporaryBesideTheTarget)
{
#ifdef _WIN32
    GTEST_SKIP() << "ends a child process (fork) in the middle of a save; Windows has no fork";
#else
    for (const Writer& writer : writers()) {
        SCOPED_TRACE(writer.name);
        ScratchFolder scratch;
        const std::string target = scratch.put("target.file", kOldBytes);
        // Four bytes are fewer than any of the writers puts out, so the process dies during the
        // save and no destructor gets to clean up. No second name may exist in the folder at that
        // moment.
        const std::string result = childprocess::run([&] { return diesAtFileSize(4, [&] { writer.write(target); }); });
        // rfind from position 0 tests for a prefix, so the rest of the message may vary.
        EXPECT_EQ(result.rfind("<child died", 0), 0u) << result;
        EXPECT_EQ(scratch::readBytes(target), kOldBytes);
        EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"target.file"});
    }
#endif
}

TEST(SafeFileWriter, ASaveRemovesTheTemporariesThatCutOffSavesOfTheSameFileLeft)
{
    ScratchFolder scratch;
    const std::string target = scratch.put("talk.dlg", kOldBytes);
    // The temporaries here are named after the target, then ".~", a process id, a hyphen and a
    // number. The names to be kept each miss one condition: the process still runs, the target is
    // another one, a number is missing or something follows it.
    const std::string running = std::to_string(core::currentProcessId());
    // Left by processes that no longer run: removed.
    for (const char* name : {"talk.dlg.~2147483646-0", "talk.dlg.~999999999999-12", "talk.dlg.~4194999-3"})
        scratch.put(name, "stale");
    // Not this writer's stale temporaries of talk.dlg: kept.
    const std::set<std::string> kept = {"talk.dlg",
                                        "talk.dlg.~" + running + "-7",  // this process may still write it
                                        "other.dlg.~2147483646-0",
                                        "talk.dlg.~notes",
                                        "talk.dlg.~2147483646-",
                                        "talk.dlg.~2147483646-1.bak",
                                        "talk.dlg.bak"};
    // The target already holds the old bytes and is not a stale file, so it is left out here.
    for (const std::string& name : kept)
        if (name != "talk.dlg")
            scratch.put(name, "other");

    int error = 0;
    ASSERT_TRUE(core::writeFileSafely(target, "new bytes", &error)) << core::systemErrorText(error);
    EXPECT_EQ(scratch::readBytes(target), "new bytes");
    // Compares the whole folder, so it fails both when a stale file stays and when one of the
    // others is removed.
    EXPECT_EQ(namesIn(scratch.path()), kept);
}

#ifndef _WIN32
namespace {

// A writable file in a folder the user may not create files in, and a cache folder of the
// user's own: the save rewrites the file in place.
struct ClosedFolder {
    // Declared first because the members below build on its path. It is also destroyed last, after
    // the destructor has made the folder writable again, which a run without root needs to delete
    // the file inside.
    ScratchFolder scratch;
    fs::path folder = scratch.path() / "closed";
    std::string target = (folder / "talk.dlg").string();
    fs::path cache = scratch.path() / "cache";

    ClosedFolder()
    {
        fs::create_directories(folder);
        fs::create_directories(cache);
        std::ofstream(target, std::ios::binary) << kOldBytes;
        if (childprocess::runningAsRoot()) {
            // Under root the save runs as the child's user, who has to own all three: the file to
            // rewrite it, the folder so that its mode applies to the owner, and the cache to
            // create files there.
            for (const std::string& p : {target, folder.string(), cache.string()})
                EXPECT_EQ(::chown(p.c_str(), childprocess::childUser(), childprocess::childGroup()), 0);
        }
        EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
    }
    ~ClosedFolder() { ::chmod(folder.c_str(), 0755); }
    // Holds only while XDG_CACHE_HOME points to cache, which the tests set before they start the
    // child.
    fs::path keptFolder() const { return cache / "convoria" / "kept"; }
};

} // namespace
#endif

TEST(SafeFileWriter, AFailedWriteInPlacePutsTheOldBytesBackAndSaysSo)
{
#ifdef _WIN32
    GTEST_SKIP() << "runs part of the test in a child process (fork) that drops root's rights or takes a resource limit; Windows has neither";
#else
    ClosedFolder closed;
    // Set before the child starts, so the child inherits it and both processes look in the same
    // cache folder.
    ScopedEnvironment cache("XDG_CACHE_HOME", closed.cache.string());
    core::DialogTree big;
    core::DialogNode* root = big.addTopLevel("Root");
    // 200 texts of 200 characters come to at least 40000 bytes, far over the limit of 4096, so the
    // save is sure to fail on the way.
    for (int i = 0; i < 200; ++i)
        big.addChild(root, std::string(200, 'x'));
    const std::string result = childprocess::run(
        [&] { return outcomeOf([&] { core::save(big, closed.target); }); },
        {true, 4096});
    EXPECT_EQ(result, "Stream write error. Cannot write file \"" + closed.target + "\". "
                          + core::systemErrorText(EFBIG) + ". The file holds its previous content again");
    // The 13 old bytes fit under the limit, so they can be put back while it is still in force.
    EXPECT_EQ(scratch::readBytes(closed.target), kOldBytes);
    EXPECT_EQ(namesIn(closed.folder), std::set<std::string>{"talk.dlg"});
    // The copy kept while the file was rewritten is gone again.
    EXPECT_TRUE(!fs::exists(closed.keptFolder()) || fs::is_empty(closed.keptFolder()));
#endif
}

TEST(SafeFileWriter, AWriteInPlaceCutOffLeavesTheOldBytesWhereTheNextStartFindsThem)
{
#ifdef _WIN32
    GTEST_SKIP() << "ends a child process (fork) in the middle of a save; Windows has no fork";
#else
    ClosedFolder closed;
    ScopedEnvironment cache("XDG_CACHE_HOME", closed.cache.string());
    // The starting point: nothing is kept yet, so the copy found later can only come from the save
    // below.
    EXPECT_TRUE(core::keptCopiesOfInterruptedSaves().empty());
    const std::string result = childprocess::run(
        [&] {
            // The 13 old bytes fit under the limit of 1024 and can be kept, while the 8192 new
            // ones do not, so the process dies while it rewrites the target.
            return diesAtFileSize(1024, [&] { core::writeFileSafely(closed.target, std::string(8192, 'n')); });
        },
        {true, -1});
    EXPECT_EQ(result.rfind("<child died", 0), 0u) << result;

    // Asked in the parent, a process other than the one that died, as the next start of the
    // program would be.
    const std::vector<core::KeptCopy> found = core::keptCopiesOfInterruptedSaves();
    // Fatal, because the lines below use found[0].
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].original, closed.target);
    EXPECT_EQ(scratch::readBytes(found[0].copy), kOldBytes);
    EXPECT_EQ(fs::path(found[0].copy).parent_path(), closed.keptFolder());
    EXPECT_EQ(core::keptCopyMessage(found[0]),
              "A save of \"" + closed.target + "\" was cut off before it was complete. The file as it was before "
              "that save is kept in \"" + found[0].copy + "\"");
    // Told once: the copy stays, but the next start says nothing more of it.
    core::markKeptCopyReported(found[0]);
    EXPECT_TRUE(core::keptCopiesOfInterruptedSaves().empty());
    EXPECT_EQ(scratch::readBytes(found[0].copy), kOldBytes);
#endif
}

// ---------------------------------------------------------------- reading


TEST(OpenForReading, OpensRegularFilesOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO made with mkfifo; Windows has no such files";
#else
    ScratchFolder scratch;
    const std::string file = scratch.put("talk.dlg", "TPF0");
    const std::string link = scratch.file("link.dlg");
    fs::create_symlink(file, link);
    // Watches its own FIFO, so the test can ask at the end whether anyone opened it for reading.
    fifowatch::FifoWatch fifo(scratch.file("pipe.dlg"));
    ASSERT_TRUE(fifo.made());
    const std::string socket = scratch.file("socket.dlg");
    BoundSocket bound(socket);
    ASSERT_TRUE(bound.bound());
    fs::create_directories(scratch.path() / "folder.dlg");

    const struct {
        std::string path;
        // The expected errors tell the cases apart: a folder gives EISDIR, a missing name ENOENT,
        // and a path that runs through a regular file ENOTDIR.
        int error;  // 0: opens
    } cases[] = {
        {file, 0},
        {link, 0},
        {fifo.path(), core::kErrorNotARegularFile},
        {"/dev/zero", core::kErrorNotARegularFile},
        {"/dev/null", core::kErrorNotARegularFile},
        {socket, core::kErrorNotARegularFile},
        {scratch.file("folder.dlg"), EISDIR},
        {scratch.file("missing.dlg"), ENOENT},
        {scratch.file("talk.dlg/below"), ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        const core::ReadHandle handle = core::openForReading(c.path, &error);
        // Handle and error have to agree: a null handle exactly where an error is expected.
        EXPECT_EQ(handle != nullptr, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(error, c.error);
        } else {
            // The first byte of "TPF0", read through the plain name and through the link alike.
            EXPECT_EQ(std::fgetc(handle.get()), 'T');
        }
    }
    // Refusing after an open would come too late, since even a short open for reading releases a
    // process that waits to write to the FIFO.
    EXPECT_FALSE(fifo.openedForReading());
    EXPECT_EQ(core::systemErrorText(core::kErrorNotARegularFile), "Not a regular file");
#endif
}

// Every reader of the kit, on names that are no regular file: a clear error, at once.
TEST(OpenForReading, EveryReaderRefusesDevicesAndFifos)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs a FIFO made with mkfifo; Windows has no such files";
#else
    ScratchFolder scratch;
    fifowatch::FifoWatch fifo(scratch.file("panel.ini"));
    ASSERT_TRUE(fifo.made());

    const struct {
        const char* name;
        std::function<void(const std::string&)> read;
    } readers[] = {
        {"conversation", [](const std::string& p) { core::readDialogFile(p); }},
        {"INI document", [](const std::string& p) { core::IniDocument::readFile(p); }},
        {"PanelConfig", [](const std::string& p) { core::load_config(p); }},
        {"INI value", [](const std::string& p) { core::IniFile(p).readString("Appearance", "bgimage"); }},
        {"whole file", [](const std::string& p) {
             // readWholeFile reports through its result, so the failure is turned into a Failure
             // with the same wording as the other readers.
             std::string bytes;
             int error = 0;
             if (!core::readWholeFile(p, bytes, &error))
                 throw core::Failure("Cannot open file \"" + p + "\". " + core::systemErrorText(error));
         }},
    };
    // The two devices deliver bytes without end and the FIFO has nothing to deliver, so a reader
    // that got past the check might never return.
    for (const std::string& path : {fifo.path(), std::string("/dev/zero"), std::string("/dev/urandom")}) {
        for (const auto& reader : readers) {
            SCOPED_TRACE(std::string(reader.name) + " on " + path);
            try {
                reader.read(path);
                // Records the failure without leaving the loop, so the remaining readers are still
                // tried.
                ADD_FAILURE() << "read without an error";
            } catch (const core::Failure& f) {
                EXPECT_EQ(std::string(f.what()), "Cannot open file \"" + path + "\". Not a regular file");
            }
        }
    }
    // Updating such a "file" is refused before anything is written.
    EXPECT_THROW(core::IniFile(fifo.path()).writeString("Main", "Starton", "Click"), core::Failure);
    // Stands after the update as well, so it covers the readers and the attempt to write a value.
    EXPECT_FALSE(fifo.openedForReading());
#endif
}

TEST(OpenForReading, AMissingPanelConfigStillReadsAsEmpty)
{
    ScratchFolder scratch;
    // A configuration that does not exist yet is a normal case and reads as default values, unlike
    // the devices above, which raise a Failure.
    EXPECT_EQ(core::load_config(scratch.file("missing.ini")).bgImage, "");
    EXPECT_EQ(core::IniDocument::readFile(scratch.file("no/such/folder.ini")).lineCount(), 0u);
    // Here a regular file stands where the path needs a folder. That too means the file does not
    // exist and has to give an empty document.
    EXPECT_EQ(core::IniDocument::readFile(scratch.put("file", "x") + "/below.ini").lineCount(), 0u);
}

} // namespace
