/*
 * Ties a directory on disk to the lifetime of an object, so a test's files last as long as its
 * TempFolder does. The constructor makes the directory, and file() only builds a path inside it
 * without creating anything. writeBytes and readBytes then handle whole files at such paths in
 * binary mode, so line ends are not translated.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <random>
#include <system_error>

namespace testutil {

class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> serial{0};
        // The random number keeps processes running side by side apart, the counter keeps objects
        // within one process apart.
        static const unsigned long run = std::random_device{}();
        path_ = std::filesystem::temp_directory_path() /
                ("kit-test-" + std::to_string(run) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder()
    {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // would end the program if it left a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would name the same directory, and whichever object died first would delete it under
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace testutil
