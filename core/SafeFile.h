#pragma once
// The two ways the kit touches a file's bytes: one function that opens a file for reading,
// and one writer.
//
// Reading opens regular files only. A folder, a device (/dev/zero), a FIFO or a socket is
// refused before anything is read from it, so that no read can hang or run without end.
//
// The writer fails exactly where creating the file in place would fail (a read-only file, a
// file the user may not write, a folder the user may not create a file in), with that error,
// and leaves the file as it was. Where it can, it writes beside the target and moves the
// finished file over it, so a failed write never damages the previous version; where only
// the folder is closed to the user but the file itself is writable, it writes the file in
// place (emptied, written, flushed and synced to the disk).
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace core {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept;
};
using ReadHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading when it names a regular file (or a link to one). On failure returns
// null and sets *errorNumber to errno, to EISDIR for a folder, or to kErrorNotARegularFile
// (core/Failure.h) for anything else that is no regular file.
ReadHandle openForReading(const std::string& path, int* errorNumber = nullptr);

class SafeFileWriter {
public:
    enum class Mode {
        Replace,    // create the file or replace the one there
        CreateNew,  // create the file; fails with EEXIST when the name is taken
    };

    SafeFileWriter() = default;
    ~SafeFileWriter();  // without commit: removes what it created; a file written in place stays
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Opens the file for writing (the file a symbolic link points to, for a link). On failure
    // returns false, touches nothing, and errorNumber() tells why.
    bool open(const std::string& target, Mode mode = Mode::Replace);
    // Buffered; returns false once any write has failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes and syncs the file and, when written beside the target, moves it over the
    // target. False on any failure; errorNumber() tells why. A file written beside the target
    // or created new is then removed again (the target as it was); a file written in place
    // keeps what reached it.
    bool commit();
    int errorNumber() const { return error_; }
    bool failed() const { return failed_; }
    // True when the file is written in place rather than beside the target.
    bool inPlace() const { return inPlace_; }

private:
    bool fail(int error);
    void discard();
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;     // the file beside the target; empty when writing in place
    bool created_ = false; // CreateNew: the target is ours to remove on failure
    bool inPlace_ = false;
    int error_ = 0;
    bool failed_ = false;
};

// Whole-file helper: true when written; errorNumber receives errno on failure.
// createFailed tells whether the file could not even be created.
bool writeFileSafely(const std::string& path, std::string_view bytes, int* errorNumber = nullptr,
                     bool* createFailed = nullptr);

// Reads a whole regular file; false when it cannot be opened or read (errorNumber as for
// openForReading, or errno of the read).
bool readWholeFile(const std::string& path, std::string& out, int* errorNumber = nullptr);

bool fileExists(const std::string& path);    // a regular file (or link to one)
bool folderExists(const std::string& path);

} // namespace core
