// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two ways the kit touches a file's bytes: one function that opens a file for reading,
// and one writer.
//
// Reading opens regular files only. A folder, a device (/dev/zero), a FIFO or a socket is
// refused before anything is read from it, so that no read can hang or run without end.
//
// The writer fails exactly where creating the file in place would fail (a read-only file, a
// file the user may not write, a folder the user may not create a file in), with that error,
// and leaves the file as it was. A target that exists and is no regular file (a device, a
// FIFO, a socket, or a link to one) is refused as the reader refuses it, untouched. Where it
// can, it writes an unnamed file beside the target (a named one where the system has none)
// and moves the finished file over it, so a failed write never damages the previous version;
// the named temporaries that an interrupted save of the same target left are removed at the
// next save. Where only the folder is closed to the user but the file itself is writable, the
// new bytes are gathered first and the old bytes are kept in the user's cache folder while the
// file is rewritten in place; a write that fails puts the old bytes back, and a save that is
// interrupted leaves the kept copy for keptCopiesOfInterruptedSaves() to find.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    ~SafeFileWriter();  // without commit: removes what it created; the target stays as it was
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    // Opens the file for writing (the file a symbolic link points to, for a link). On failure
    // returns false, touches nothing, and errorNumber() tells why.
    bool open(const std::string& target, Mode mode = Mode::Replace);
    // Buffered; returns false once any write has failed.
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes and syncs the file and, when written beside the target, moves it over the
    // target; in place, rewrites the target with what was written. False on any failure;
    // errorNumber() tells why. A file written beside the target or created new is then
    // removed again (the target as it was); a target rewritten in place gets its old bytes
    // back where that can be done, and note() tells what became of them.
    bool commit();
    int errorNumber() const { return error_; }
    // After a failed in-place write: what became of the old bytes ("The file holds its
    // previous content again", or where they are kept); empty otherwise.
    const std::string& note() const { return note_; }
    bool failed() const { return failed_; }
    // True when the file is written in place rather than beside the target.
    bool inPlace() const { return inPlace_; }

private:
    bool fail(int error);
    void discard();
    bool commitBeside();
    bool commitInPlace();
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;      // the named file beside the target; empty when there is none
    bool unnamed_ = false;  // file_ is an unnamed file in the target's folder
    bool created_ = false;  // CreateNew: the target is ours to remove on failure
    bool inPlace_ = false;
    int targetFd_ = -1;     // in place: the target, open for writing
    std::string pending_;   // in place: the new bytes, gathered until commit
    std::string note_;
    int error_ = 0;
    bool failed_ = false;
};

// Whole-file helper: true when written; errorNumber receives errno on failure.
// createFailed tells whether the file could not even be created; note receives the writer's
// note() on failure.
bool writeFileSafely(const std::string& path, std::string_view bytes, int* errorNumber = nullptr,
                     bool* createFailed = nullptr, std::string* note = nullptr);

// The message of a failed write: "Cannot write file "PATH". REASON", then the writer's note.
std::string writeFailureText(const std::string& path, int errorNumber, const std::string& note);

// The copy of a file's old bytes that an interrupted in-place save left in the user's cache
// folder.
struct KeptCopy {
    std::string copy;      // the kept bytes
    std::string original;  // the file the save was writing
    std::string record;    // the small file that names the original; removed once reported
};

// The folder where in-place saves keep the old bytes: $XDG_CACHE_HOME/convoria/kept
// (~/.cache/convoria/kept), %LOCALAPPDATA%\Convoria\kept on Windows; empty when unknown.
std::string keptCopiesFolder();
// The kept copies of saves whose program is no longer running, oldest name first.
std::vector<KeptCopy> keptCopiesOfInterruptedSaves();
// What the author is told of one: the file and where its previous content is.
std::string keptCopyMessage(const KeptCopy& kept);
// Forgets that the copy was left by an interrupted save (the copy itself stays).
void markKeptCopyReported(const KeptCopy& kept);

// Reads a whole regular file; false when it cannot be opened or read (errorNumber as for
// openForReading, or errno of the read).
bool readWholeFile(const std::string& path, std::string& out, int* errorNumber = nullptr);

bool fileExists(const std::string& path);    // a regular file (or link to one)
// What a name stands for when it is there but no regular file (after links): "a folder",
// "a FIFO", "a device", "a socket", "no regular file"; empty for a regular file or nothing.
std::string nonRegularKind(const std::string& path);
bool folderExists(const std::string& path);

} // namespace core
