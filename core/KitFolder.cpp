// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KitFolder.h"

#include "core/PlatformFiles.h"
#include "core/SafeFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef KIT_INSTALLED_SHARE_RELATIVE
// Decides which folder the kit works in and fills that folder from read-only data when the two
// differ. prepareKitFolder runs the steps in order: chooseKitFolder picks a pair of paths, then
// completeKitFolder copies if the pair names a source. Nothing is kept in memory between calls;
// the mark file in the target tells a later run that the fill is done. Paths come in and go out as
// UTF-8 strings and are fs::path in between.
#define KIT_INSTALLED_SHARE_RELATIVE "../share"
#endif
#ifndef KIT_CONVORIA_DESKTOP_ID
#define KIT_CONVORIA_DESKTOP_ID "org.convoria.Convoria.desktop"
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

// The folder whose presence marks a folder that holds the kit's data.
const char* const kDataMark = "Fonts";
// The file that marks a user's data folder as filled from the kit's data once.
const char* const kFilledMark = ".filled-from-kit";

bool holdsKitData(const fs::path& folder)
{
    std::error_code ec;
    return fs::is_directory(folder / kDataMark, ec);
}

// Resolves ".." where it can: "/opt/kit/bin/../share/convoria" becomes "/opt/kit/share/convoria"
// when no links are involved. If that fails, the folder is given back as it came.
std::string absoluteFolder(const fs::path& folder)
{
    std::error_code ec;
    const fs::path normal = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    return (ec ? folder : normal).u8string();
}

// Copies one file that `to` lacks; true when it is there afterwards.
bool copyMissingFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present and is kept.
    if (fs::exists(fs::symlink_status(to, ec)))
        return true;
    if (!fs::copy_file(from, to, fs::copy_options::skip_existing, ec) || ec)
        return false;
    // The source may be read-only and its copy too. A failure here does not count, since the file
    // itself is already in place.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return true;
}

bool makeFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Judged by the outcome: a folder that already existed is a success, a plain file of that name
    // a failure.
    return fs::is_directory(folder, ec);
}

} // namespace

const std::vector<std::string>& programFolderLayout()
{
    static const std::vector<std::string> layout = {"Fonts", "Configs", "Images", "bin", "Projects"};
    return layout;
}

std::string installedShareRelative() { return KIT_INSTALLED_SHARE_RELATIVE; }

std::string installedDataRelative() { return installedShareRelative() + "/convoria"; }

std::string installedDesktopId() { return KIT_CONVORIA_DESKTOP_ID; }

bool folderIsWritable(const std::string& folder)
{
    if (!folderExists(folder))
        return false;
    SafeFileWriter probe;  // its file is removed again when it goes out of scope
    return probe.open((fs::u8path(folder) / ".write-test").u8string());
}

std::string userDataFolderFromEnvironment()
{
    return userKitFolder("XDG_DATA_HOME", ".local/share", "APPDATA");
}

KitFolder chooseKitFolder(const std::string& programDir, const std::string& userData, const WritableCheck& writable)
{
    const fs::path program = fs::u8path(programDir);
    if (holdsKitData(program)) {
        // With userData empty the test stops there and writable is not called.
        if (userData.empty() || writable(programDir))
            return {programDir, {}};
        return {userData, programDir};
    }
    const fs::path installed = program / fs::u8path(installedDataRelative());
    if (holdsKitData(installed)) {
        const std::string data = absoluteFolder(installed);
        if (userData.empty())
            return {data, {}};
        return {userData, data};
    }
    return {programDir, {}};
}

bool completeKitFolder(const std::string& from, const std::string& to)
{
    const fs::path source = fs::u8path(from);
    const fs::path target = fs::u8path(to);
    bool complete = makeFolder(target);
    std::error_code ec;
    // Once the folder has been filled it is the author's: what they removed stays removed.
    const bool filled = fs::exists(target / kFilledMark, ec);
    for (const std::string& name : programFolderLayout()) {
        if (!makeFolder(target / name)) {
            complete = false;
            continue;
        }
        // The projects are the author's work, never part of what the kit ships.
        if (filled || name == "Projects" || !fs::is_directory(source / name, ec))
            continue;
        fs::recursive_directory_iterator it(source / name, ec), end;
        // A folder is visited before its contents, so the parent exists when a file is copied.
        // Paths are relative to source, not to source / name, which keeps the layout folder in
        // them: "Fonts/a/b.png" stays "Fonts/a/b.png". Each call stands before "&& complete", so
        // an earlier failure does not keep later files from being copied.
        for (; !ec && it != end; it.increment(ec)) {
            const fs::path relative = it->path().lexically_relative(source);
            std::error_code kind;
            if (it->is_directory(kind))
                complete = makeFolder(target / relative) && complete;
            else if (it->is_regular_file(kind))
                complete = copyMissingFile(it->path(), target / relative) && complete;
        }
        if (ec)
            complete = false;
    }
    // The mark is written last and only after a full run; a partial fill is therefore taken up
    // again by the next call, where files already present count as copied.
    if (complete && !filled)
        complete = writeFileSafely((target / kFilledMark).u8string(), "");
    return complete;
}

std::string prepareKitFolder(const std::string& programDir, const std::string& userData)
{
    const KitFolder chosen = chooseKitFolder(programDir, userData);
    if (!chosen.readOnlyData.empty())
        completeKitFolder(chosen.readOnlyData, chosen.folder);
    return chosen.folder;
}

} // namespace core
