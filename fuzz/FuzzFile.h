// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file of the fuzzer's own, one per process, for the targets that feed bytes to a reader
// through the file system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fuzzfile {

// Where the files go: in memory where the system has such a folder, since the kit's writer
// syncs every file it writes, which on a disk would make each input cost a disk write.
inline std::filesystem::path base()
{
    std::error_code error;
    return std::filesystem::is_directory("/dev/shm", error) ? std::filesystem::path("/dev/shm")
                                                            : std::filesystem::temp_directory_path();
}

// The process's own folder, removed when the process ends normally.
inline std::string folder()
{
    static const std::string path = [] {
        const auto dir = base() / ("kit-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    // Registered after path is made, so that it runs before path is destroyed.
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    }) == 0;
    (void)removedAtExit;
    return path;
}

// A folder of fixed files that seed inputs name by absolute path (pictures, glyph sheets):
// /dev/shm/kit-fuzz-files where /dev/shm exists. Every process writes the same files there.
inline std::string sharedFolder()
{
    static const std::string path = [] {
        const auto dir = base() / "kit-fuzz-files";
        std::filesystem::create_directories(dir);
        return dir.string();
    }();
    return path;
}

// Writes size bytes at data to the file name in the fuzzer's folder and returns its path.
inline std::string put(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    const std::string path = folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace fuzzfile
