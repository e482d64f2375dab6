// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SafeFile.h"

#include "core/Failure.h"
#include "core/PlatformFiles.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

namespace {

#ifdef _WIN32
using FileStatus = struct _stat64;
int statusOf(const std::string& path, FileStatus* st) { return ::_wstat64(toWide(path).c_str(), st); }
bool isRegular(const FileStatus& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool isFolder(const FileStatus& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }
#else
using FileStatus = struct stat;
int statusOf(const std::string& path, FileStatus* st) { return ::stat(path.c_str(), st); }
bool isRegular(const FileStatus& st) { return S_ISREG(st.st_mode); }
bool isFolder(const FileStatus& st) { return S_ISDIR(st.st_mode); }
#endif

int lastError(int fallback) { return errno ? errno : fallback; }

// Why a file of this kind cannot be opened as a regular file.
int notRegularError(const FileStatus& st) { return isFolder(st) ? EISDIR : kErrorNotARegularFile; }

// Opens an existing regular file for writing without changing it, as creating it in place
// would open it; -1 with errno set when that is refused. Never blocks.
int openExistingForWriting(const std::string& path)
{
#ifdef _WIN32
    return ::_wopen(toWide(path).c_str(), _O_WRONLY | _O_BINARY);
#else
    return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
#endif
}

int closeDescriptor(int fd)
{
#ifdef _WIN32
    return ::_close(fd);
#else
    return ::close(fd);
#endif
}

// Writes all of bytes at the start of a file opened by openExistingForWriting, cut to their
// length, and syncs it; false with errno set when any step fails.
bool rewriteDescriptor(int fd, std::string_view bytes)
{
#ifdef _WIN32
    if (const int error = ::_chsize_s(fd, 0)) {
        errno = error;
        return false;
    }
    if (::_lseeki64(fd, 0, SEEK_SET) < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        const int n = ::_write(fd, bytes.data() + done, chunk);
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::_commit(fd) == 0;
#else
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 || errno == EINVAL;
#endif
}

int syncFile(std::FILE* file)
{
#ifdef _WIN32
    return ::_commit(::_fileno(file));
#else
    // A file system that cannot sync (EINVAL) has nothing more to flush: no failure.
    if (::fsync(::fileno(file)) != 0 && errno != EINVAL)
        return -1;
    return 0;
#endif
}

std::string folderOf(const std::string& path)
{
    const fs::path parent = fs::u8path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.u8string();
}

std::atomic<unsigned> serialNumber{0};

// The name of a temporary file of this process beside target: "NAME.~PID-SERIAL".
std::string temporaryName(const std::string& target)
{
    return target + ".~" + std::to_string(currentProcessId()) + "-" + std::to_string(serialNumber++);
}

// The process number in "PID-..." at the start of text, or -1.
long leadingProcessId(const std::string& text)
{
    const std::size_t dash = text.find('-');
    if (dash == 0 || dash == std::string::npos || dash > 18)
        return -1;
    for (std::size_t i = 0; i < dash; ++i)
        if (text[i] < '0' || text[i] > '9')
            return -1;
    return std::strtol(text.substr(0, dash).c_str(), nullptr, 10);
}

// Removes the temporaries "NAME.~PID-SERIAL" of target that a save interrupted before it could
// remove them left: those whose process is no longer running.
void removeStaleTemporaries(const std::string& target)
{
    const fs::path path = fs::u8path(target);
    const std::string prefix = path.filename().u8string() + ".~";
    std::error_code ec;
    fs::directory_iterator it(path.parent_path().empty() ? fs::path(".") : path.parent_path(), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().u8string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t dash = rest.find('-');
        if (dash == std::string::npos || dash + 1 == rest.size()
            || rest.find_first_not_of("0123456789", dash + 1) != std::string::npos)
            continue;
        const long pid = leadingProcessId(rest);
        if (pid < 0 || pid == currentProcessId() || processIsRunning(pid))
            continue;
        std::error_code kind;
        if (it->is_regular_file(kind) && !it->is_symlink(kind))
            removeFile(it->path().u8string());
    }
}

#if !defined(_WIN32) && defined(O_TMPFILE)
// An unnamed file in folder, for writing; null when the system has none there.
std::FILE* createUnnamedFile(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file)
        ::close(fd);
    return file;
}

// Gives the unnamed file a name; false with errno set when that fails.
bool linkUnnamedFile(std::FILE* file, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int error = errno;
    if (::linkat(::fileno(file), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    errno = error;
    return false;
}
#endif

std::string userCacheFolder() { return userKitFolder("XDG_CACHE_HOME", ".cache", "LOCALAPPDATA"); }

const char* const kKeptRecordSuffix = ".target";

// Keeps bytes, the old content of original, in the kept-copies folder, with a record that names
// original. The path of the copy, or empty when it could not be kept.
std::string keepCopy(const std::string& original, const std::string& bytes)
{
    const std::string folder = keptCopiesFolder();
    std::error_code ec;
    if (folder.empty())
        return {};
    fs::create_directories(fs::u8path(folder), ec);
    const std::string base = (fs::u8path(folder) / fs::u8path(std::to_string(currentProcessId()) + "-"
                                                              + std::to_string(serialNumber++) + "-"
                                                              + fs::u8path(original).filename().u8string()))
                                 .u8string();
    const auto writeNew = [](const std::string& path, std::string_view data) {
        std::FILE* file = createNewFile(path);
        if (!file)
            return false;
        bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size();
        ok = std::fflush(file) == 0 && ok;
        ok = syncFile(file) == 0 && ok;
        ok = std::fclose(file) == 0 && ok;
        if (!ok)
            removeFile(path);
        return ok;
    };
    if (!writeNew(base, bytes))
        return {};
    if (!writeNew(base + kKeptRecordSuffix, original)) {
        removeFile(base);
        return {};
    }
    return base;
}

void forgetCopy(const std::string& copy)
{
    removeFile(copy + kKeptRecordSuffix);
    removeFile(copy);
}

} // namespace

void FileCloser::operator()(std::FILE* file) const noexcept
{
    if (file)
        std::fclose(file);
}

ReadHandle openForReading(const std::string& path, int* errorNumber)
{
    const auto failWith = [errorNumber](int error) {
        if (errorNumber)
            *errorNumber = error;
        return ReadHandle();
    };
    // The kind of file is checked before it is opened: opening a FIFO for reading would wait
    // for a writer, and a device may never end.
    FileStatus st{};
    errno = 0;
    if (statusOf(path, &st) != 0)
        return failWith(lastError(ENOENT));
    if (!isRegular(st))
        return failWith(notRegularError(st));
#ifdef _WIN32
    std::FILE* file = openFileForReading(path);
    if (!file)
        return failWith(lastError(ENOENT));
    ReadHandle handle(file);
#else
    // The name may have been given to another file since; a non-blocking open and a second
    // look at what was opened close that gap.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return failWith(lastError(ENOENT));
    if (::fstat(fd, &st) != 0 || !isRegular(st)) {
        const int error = isRegular(st) ? lastError(EIO) : notRegularError(st);
        ::close(fd);
        return failWith(error);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ReadHandle handle(::fdopen(fd, "rb"));
    if (!handle) {
        const int error = lastError(EIO);
        ::close(fd);
        return failWith(error);
    }
#endif
    return handle;
}

SafeFileWriter::~SafeFileWriter() { discard(); }

bool SafeFileWriter::fail(int error)
{
    error_ = error;
    failed_ = true;
    return false;
}

void SafeFileWriter::discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    if (!temp_.empty()) {
        removeFile(temp_);
        temp_.clear();
    }
    unnamed_ = false;
    if (targetFd_ >= 0) {
        closeDescriptor(targetFd_);
        targetFd_ = -1;
    }
    pending_.clear();
    pending_.shrink_to_fit();
    if (created_) {
        fs::remove(fs::u8path(target_), ec);
        created_ = false;
    }
}

bool SafeFileWriter::open(const std::string& target, Mode mode)
{
    discard();
    failed_ = false;
    error_ = 0;
    inPlace_ = false;
    note_.clear();
    // A name that stands for something other than a regular file (a device, a FIFO, a socket,
    // or a link to one) is never replaced or written: it is refused as the reader refuses it.
    FileStatus st{};
    if (statusOf(target, &st) == 0 && !isRegular(st))
        return fail(notRegularError(st));
    fs::path path = fs::u8path(target);
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            path = resolved;
    }
    target_ = path.u8string();

    if (mode == Mode::CreateNew) {
        file_ = createNewFile(target_);
        if (!file_)
            return fail(lastError(EACCES));
        created_ = true;
        inPlace_ = true;
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        return true;
    }

    // Where the target exists, writing it must be allowed just as creating it in place would
    // need: a read-only file or one the user may not write is refused here, untouched.
    int existing = -1;
    if (statusOf(target_, &st) == 0) {
        if (!isRegular(st))
            return fail(notRegularError(st));
        errno = 0;
        existing = openExistingForWriting(target_);
        if (existing < 0)
            return fail(lastError(EACCES));
    }

    removeStaleTemporaries(target_);
#if !defined(_WIN32) && defined(O_TMPFILE)
    file_ = createUnnamedFile(folderOf(target_));
    unnamed_ = file_ != nullptr;
#endif
    int tempError = 0;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_ = temporaryName(target_);
        file_ = createNewFile(temp_);
        tempError = file_ ? 0 : lastError(EACCES);
        if (!file_ && tempError != EEXIST)
            break;
    }
    if (file_) {
        if (existing >= 0)
            closeDescriptor(existing);
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        return true;
    }
    temp_.clear();

    // No file can be made beside the target. When the folder is closed to the user but the
    // target itself is writable, the target is rewritten in place at commit; otherwise the
    // error is the one creating the target would give.
    const bool folderClosed = tempError == EACCES || tempError == EPERM;
    if (existing < 0 || !folderClosed) {
        if (existing >= 0)
            closeDescriptor(existing);
        return fail(tempError);
    }
    targetFd_ = existing;
    inPlace_ = true;
    return true;
}

bool SafeFileWriter::write(const void* data, std::size_t size)
{
    if (failed_ || (!file_ && targetFd_ < 0))
        return false;
    if (targetFd_ >= 0) {
        try {
            pending_.append(static_cast<const char*>(data), size);
        } catch (const std::bad_alloc&) {
            fail(ENOMEM);
        }
        return !failed_;
    }
    errno = 0;
    if (size && std::fwrite(data, 1, size, file_) != size)
        fail(lastError(EIO));
    return !failed_;
}

bool SafeFileWriter::commit()
{
    const bool ok = targetFd_ >= 0 ? commitInPlace() : commitBeside();
    if (ok) {
        created_ = false;
    } else {
        failed_ = true;
        discard();
    }
    return ok;
}

bool SafeFileWriter::commitBeside()
{
    if (!file_)
        return false;
    bool ok = !failed_;
    errno = 0;
    if (ok && std::fflush(file_) != 0) {
        error_ = lastError(EIO);
        ok = false;
    }
    errno = 0;
    if (ok && syncFile(file_) != 0) {
        error_ = lastError(EIO);
        ok = false;
    }
#if !defined(_WIN32) && defined(O_TMPFILE)
    if (ok && unnamed_) {
        // The finished file gets a name of its own only now, just before it replaces the
        // target, so that an interrupted save leaves nothing behind.
        FileStatus st{};
        if (statusOf(target_, &st) == 0)
            ::fchmod(::fileno(file_), st.st_mode & 07777);
        for (int attempt = 0; attempt < 16 && temp_.empty(); ++attempt) {
            const std::string name = temporaryName(target_);
            errno = 0;
            if (linkUnnamedFile(file_, name))
                temp_ = name;
            else if (errno != EEXIST)
                break;
        }
        if (temp_.empty()) {
            error_ = lastError(EIO);
            ok = false;
        }
    }
#endif
    errno = 0;
    if (std::fclose(file_) != 0 && ok) {
        error_ = lastError(EIO);
        ok = false;
    }
    file_ = nullptr;
    if (ok && !temp_.empty()) {
        std::error_code ec;
        const fs::path target = fs::u8path(target_);
        const fs::path temp = fs::u8path(temp_);
        const auto status = fs::status(target, ec);
        if (!unnamed_ && !ec && fs::exists(status))
            fs::permissions(temp, status.permissions(), ec);
        if (!replaceFile(temp_, target_)) {
            error_ = errno ? errno : EIO;
            ok = false;
        } else {
            temp_.clear();
        }
    }
    return ok;
}

bool SafeFileWriter::commitInPlace()
{
    if (failed_)
        return false;
    // The old bytes stay safe until the new ones are written and synced: in memory, and in
    // the user's cache folder where a save that is cut off leaves them for the next start.
    // The file is read through a handle of its own (Windows lets no reader in beside a
    // writer), then opened for writing again.
    closeDescriptor(targetFd_);
    targetFd_ = -1;
    std::string old;
    int error = 0;
    if (!readWholeFile(target_, old, &error))
        return fail(error ? error : EIO);
    errno = 0;
    targetFd_ = openExistingForWriting(target_);
    if (targetFd_ < 0)
        return fail(lastError(EACCES));
    const std::string kept = keepCopy(target_, old);
    errno = 0;
    if (rewriteDescriptor(targetFd_, pending_)) {
        if (!kept.empty())
            forgetCopy(kept);
        return true;
    }
    error_ = lastError(EIO);
    failed_ = true;
    if (rewriteDescriptor(targetFd_, old)) {
        note_ = "The file holds its previous content again";
        if (!kept.empty())
            forgetCopy(kept);
    } else if (!kept.empty()) {
        note_ = "Its previous content is kept in \"" + kept + "\"";
    } else {
        note_ = "Its previous content could not be put back";
    }
    return false;
}

bool writeFileSafely(const std::string& path, std::string_view bytes, int* errorNumber, bool* createFailed,
                     std::string* note)
{
    SafeFileWriter w;
    if (createFailed)
        *createFailed = false;
    if (!w.open(path)) {
        if (errorNumber)
            *errorNumber = w.errorNumber();
        if (createFailed)
            *createFailed = true;
        return false;
    }
    w.write(bytes);
    if (!w.commit()) {
        if (errorNumber)
            *errorNumber = w.errorNumber();
        if (note)
            *note = w.note();
        return false;
    }
    return true;
}

std::string writeFailureText(const std::string& path, int errorNumber, const std::string& note)
{
    std::string text = "Cannot write file \"" + path + "\". " + systemErrorText(errorNumber ? errorNumber : EIO);
    if (!note.empty())
        text += ". " + note;
    return text;
}

std::string keptCopiesFolder()
{
    const std::string cache = userCacheFolder();
    return cache.empty() ? std::string() : (fs::u8path(cache) / "kept").u8string();
}

std::vector<KeptCopy> keptCopiesOfInterruptedSaves()
{
    std::vector<KeptCopy> found;
    const std::string folder = keptCopiesFolder();
    if (folder.empty())
        return found;
    const std::string suffix = kKeptRecordSuffix;
    std::error_code ec;
    fs::directory_iterator it(fs::u8path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().u8string();
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const long pid = leadingProcessId(name);
        if (pid < 0 || (pid != currentProcessId() && processIsRunning(pid)))
            continue;
        KeptCopy kept;
        kept.record = it->path().u8string();
        kept.copy = kept.record.substr(0, kept.record.size() - suffix.size());
        if (!fileExists(kept.copy) || !readWholeFile(kept.record, kept.original))
            continue;
        found.push_back(std::move(kept));
    }
    std::sort(found.begin(), found.end(), [](const KeptCopy& a, const KeptCopy& b) { return a.copy < b.copy; });
    return found;
}

std::string keptCopyMessage(const KeptCopy& kept)
{
    return "A save of \"" + kept.original + "\" was cut off before it was complete. The file as it was before "
           "that save is kept in \"" + kept.copy + "\"";
}

void markKeptCopyReported(const KeptCopy& kept) { removeFile(kept.record); }

bool readWholeFile(const std::string& path, std::string& out, int* errorNumber)
{
    out.clear();
    const ReadHandle file = openForReading(path, errorNumber);
    if (!file)
        return false;
    errno = 0;
    // A regular file's size is known: room for all of it at once, read straight into it, where
    // appending piece by piece copies it again as the string grows. What follows that size (a
    // file that grew meanwhile) is appended below.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        std::rewind(file.get());
        if (size > 0) {
            out.resize(static_cast<std::size_t>(size));
            out.resize(std::fread(out.data(), 1, out.size(), file.get()));
        }
    }
    char buffer[1 << 16];
    std::size_t n;
    while (!std::ferror(file.get()) && (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        out.append(buffer, n);
    const bool ok = !std::ferror(file.get());
    if (!ok && errorNumber)
        *errorNumber = lastError(EIO);
    return ok;
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::u8path(path), ec);
}

std::string nonRegularKind(const std::string& path)
{
    FileStatus st{};
    if (path.empty() || statusOf(path, &st) != 0 || isRegular(st))
        return {};
    if (isFolder(st))
        return "a folder";
#ifndef _WIN32
    if (S_ISFIFO(st.st_mode))
        return "a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
#endif
    return "no regular file";
}

bool folderExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::u8path(path), ec);
}

} // namespace core
