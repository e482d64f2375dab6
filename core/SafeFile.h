#pragma once
// Writes a file beside its target and replaces the target only when every byte reached the
// disk, so a failed write never damages the previous version.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace core {

class SafeFileWriter {
public:
    SafeFileWriter() = default;
    ~SafeFileWriter();  // discards the temporary file unless committed
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Creates the temporary file beside target (beside the file a symbolic link points to).
    // On failure returns false and errorNumber() tells why.
    bool open(const std::string& target);
    // Buffered; returns false once any write has failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes, syncs and moves the file over the target. False on any failure (the target
    // is then untouched); errorNumber() tells why.
    bool commit();
    int errorNumber() const { return error_; }
    bool failed() const { return failed_; }

private:
    void discard();
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;
    int error_ = 0;
    bool failed_ = false;
};

// Whole-file helper: true when written; errorNumber receives errno on failure.
// createFailed tells whether the file could not even be created.
bool writeFileSafely(const std::string& path, std::string_view bytes, int* errorNumber = nullptr,
                     bool* createFailed = nullptr);

// Reads a whole file; false when it cannot be opened or read (errno in errorNumber).
bool readWholeFile(const std::string& path, std::string& out, int* errorNumber = nullptr);

bool fileExists(const std::string& path);    // a regular file (or link to one)
bool folderExists(const std::string& path);

} // namespace core
