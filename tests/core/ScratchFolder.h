// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder below the system's temporary folder, removed again with everything in it,
// and small helpers to write and read whole files in tests.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>

namespace scratch {

class ScratchFolder {
public:
    ScratchFolder()
    {
        // Unique across the test processes ctest runs side by side, and within one process.
        static const unsigned long run = std::random_device{}();
        static std::atomic<unsigned> serial{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path()
              / ("kit-test-" + std::to_string(run) + "-" + std::to_string(stamp) + "-" + std::to_string(serial++));
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& relative) const { return (path_ / relative).string(); }

    // Writes bytes to a file below the folder, making the folders above it.
    std::string put(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // Every file and folder below the folder: relative path -> bytes ("<dir>" for folders).
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_)) {
            const std::string relative = std::filesystem::relative(entry.path(), path_).generic_string();
            if (entry.is_directory()) {
                out[relative] = "<dir>";
            } else {
                std::ifstream in(entry.path(), std::ios::binary);
                out[relative] = std::string(std::istreambuf_iterator<char>(in), {});
            }
        }
        return out;
    }

private:
    std::filesystem::path path_;
};

// Writes bytes to path, replacing what was there and making the folders above it.
inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace scratch
