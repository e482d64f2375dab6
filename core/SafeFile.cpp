#include "core/SafeFile.h"

#include "core/Failure.h"
#include "core/PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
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

// Empties a file opened by openExistingForWriting and gives it as a stream for writing; null
// with errno set when that fails.
std::FILE* emptiedForWriting(int fd)
{
#ifdef _WIN32
    if (const int error = ::_chsize_s(fd, 0)) {
        errno = error;
        return nullptr;
    }
    return ::_fdopen(fd, "wb");
#else
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (::ftruncate(fd, 0) != 0)
        return nullptr;
    return ::fdopen(fd, "wb");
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
    FileStatus st{};
    if (statusOf(target_, &st) == 0) {
        if (isFolder(st))
            return fail(EISDIR);
        if (isRegular(st)) {
            errno = 0;
            existing = openExistingForWriting(target_);
            if (existing < 0)
                return fail(lastError(EACCES));
        }
    }

    static std::atomic<unsigned> serial{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    int tempError = 0;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_ = target_ + ".~" + std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(serial++);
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
    // target itself is writable, the target is written in place; otherwise the error is the
    // one creating the target would give.
    const bool folderClosed = tempError == EACCES || tempError == EPERM;
    if (existing < 0 || !folderClosed) {
        if (existing >= 0)
            closeDescriptor(existing);
        return fail(tempError);
    }
    errno = 0;
    file_ = emptiedForWriting(existing);
    if (!file_) {
        const int error = lastError(EIO);
        closeDescriptor(existing);
        return fail(error);
    }
    inPlace_ = true;
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool SafeFileWriter::write(const void* data, std::size_t size)
{
    if (failed_ || !file_)
        return false;
    errno = 0;
    if (size && std::fwrite(data, 1, size, file_) != size)
        fail(lastError(EIO));
    return !failed_;
}

bool SafeFileWriter::commit()
{
    if (!file_) {
        failed_ = true;
        return false;
    }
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
        if (!ec && fs::exists(status))
            fs::permissions(temp, status.permissions(), ec);
        if (!replaceFile(temp_, target_)) {
            error_ = errno ? errno : EIO;
            ok = false;
        } else {
            temp_.clear();
        }
    }
    if (ok) {
        created_ = false;
    } else {
        failed_ = true;
        discard();
    }
    return ok;
}

bool writeFileSafely(const std::string& path, std::string_view bytes, int* errorNumber, bool* createFailed)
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
        return false;
    }
    return true;
}

bool readWholeFile(const std::string& path, std::string& out, int* errorNumber)
{
    out.clear();
    const ReadHandle file = openForReading(path, errorNumber);
    if (!file)
        return false;
    char buffer[1 << 16];
    std::size_t n;
    errno = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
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

bool folderExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::u8path(path), ec);
}

} // namespace core
