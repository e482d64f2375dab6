#include "core/SafeFile.h"

#include "core/PlatformFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

SafeFileWriter::~SafeFileWriter() { discard(); }

void SafeFileWriter::discard()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        removeFile(temp_);
        temp_.clear();
    }
}

bool SafeFileWriter::open(const std::string& target)
{
    discard();
    failed_ = false;
    error_ = 0;
    fs::path path = fs::u8path(target);
    std::error_code ec;
    if (fs::is_symlink(path, ec)) {
        const fs::path resolved = fs::weakly_canonical(path, ec);
        if (!ec)
            path = resolved;
    }
    target_ = path.u8string();
    static std::atomic<unsigned> serial{0};
    const auto stamp = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_ = target_ + ".~" + std::to_string(stamp % 1000000007ULL) + "-" + std::to_string(serial++);
        file_ = createNewFile(temp_);
        if (!file_ && errno != EEXIST)
            break;
    }
    if (!file_) {
        error_ = errno ? errno : EACCES;
        temp_.clear();
        failed_ = true;
        return false;
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    return true;
}

bool SafeFileWriter::write(const void* data, std::size_t size)
{
    if (failed_ || !file_)
        return false;
    if (size && std::fwrite(data, 1, size, file_) != size) {
        error_ = errno ? errno : EIO;
        failed_ = true;
    }
    return !failed_;
}

bool SafeFileWriter::commit()
{
    if (!file_) {
        failed_ = true;
        return false;
    }
    bool ok = !failed_;
    if (ok && std::fflush(file_) != 0) {
        error_ = errno ? errno : EIO;
        ok = false;
    }
#ifdef _WIN32
    if (ok && _commit(_fileno(file_)) != 0) {
#else
    if (ok && fsync(fileno(file_)) != 0 && errno != EINVAL) {
#endif
        error_ = errno ? errno : EIO;
        ok = false;
    }
    if (std::fclose(file_) != 0 && ok) {
        error_ = errno ? errno : EIO;
        ok = false;
    }
    file_ = nullptr;
    if (ok) {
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
    if (!ok) {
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
    std::FILE* f = openFileForReading(path);
    if (!f) {
        if (errorNumber)
            *errorNumber = errno ? errno : ENOENT;
        return false;
    }
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    const bool ok = !std::ferror(f);
    if (!ok && errorNumber)
        *errorNumber = errno ? errno : EIO;
    std::fclose(f);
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
