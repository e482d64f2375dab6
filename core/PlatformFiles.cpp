// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/PlatformFiles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <csignal>
#include <limits>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace core {

// Carries out the file, process and console calls in two sets, one built for Windows and one for
// other systems, behind the same signatures. In the Windows set a path goes through toWide, and a
// failing file call of the Win32 API goes through failWithLastError, which turns its code into
// errno, so callers find the same kind of reason on either system. The two functions that open
// files get errno straight from the C runtime. Callers must read errno at once, since the next
// call may overwrite it.
fs::path nativePath(const std::string& utf8Path) { return fs::u8path(utf8Path); }

#ifdef _WIN32

std::wstring toWide(const std::string& utf8)
{
    // A length of 0 is an error to MultiByteToWideChar, so empty text is answered here.
    if (utf8.empty())
        return {};
    // The first call only measures. As the length is passed without the terminator, n counts none
    // either: the two bytes of "é" give n = 1.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string fromWide(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Several Windows codes share one errno value, so callers can test for EEXIST or ENOENT alone; a
// code not listed becomes EIO, never 0.
int errnoOfWindowsError(unsigned long windowsError)
{
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

namespace {
// Returns false so that callers can chain it with ||. It must run before any other Windows call
// replaces the last error; the callers' temporary wide strings are freed only after it, at the end
// of the full expression.
bool failWithLastError()
{
    errno = errnoOfWindowsError(GetLastError());
    return false;
}
} // namespace

std::FILE* openFileForReading(const std::string& path)
{
    // Cleared so that a value left by an earlier call is not taken for this one's reason.
    errno = 0;
    return _wfsopen(toWide(path).c_str(), L"rb", _SH_DENYWR);
}

std::FILE* createNewFile(const std::string& path)
{
    errno = 0;
    // _O_CREAT with _O_EXCL tests for the name and creates the file in one step, so two programs
    // cannot both succeed.
    const int fd = _wsopen(toWide(path).c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYRW,
                           _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return nullptr;
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) {
        // _close may change errno, so the reason _fdopen gave is kept across it.
        const int error = errno;
        _close(fd);
        errno = error;
    }
    return file;
}

bool replaceFile(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, reported as EXDEV, instead of
    // turning into a copy. MOVEFILE_WRITE_THROUGH holds the return back until the move is on the
    // disk.
    return MoveFileExW(toWide(from).c_str(), toWide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        || failWithLastError();
}

bool removeFile(const std::string& path) { return DeleteFileW(toWide(path).c_str()) || failWithLastError(); }

bool makeFolder(const std::string& path)
{
    return CreateDirectoryW(toWide(path).c_str(), nullptr) || failWithLastError();
}

long currentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool processIsRunning(long processId)
{
    if (processId <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but not ours to look at
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so opening it
    // proves nothing; the exit code decides.
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

std::string runningProgramPath()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A path that is cut short returns the full buffer size, so only a smaller n is a whole
        // path. The buffer grows from 260 to 520, then 1040 characters.
        if (n < buffer.size()) {
            buffer.resize(n);
            return fromWide(buffer);
        }
        buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
    }
}

std::vector<std::string> programArguments(int argc, char* argv[])
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(fromWide(wide[i]));
    // CommandLineToArgvW returns the array and its strings as one block, which the caller frees
    // with a single LocalFree.
    LocalFree(wide);
    return out;
}

void useUtf8Console()
{
    SetConsoleOutputCP(CP_UTF8);
    // Text already buffered goes out before the streams change to binary mode.
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

#else

std::FILE* openFileForReading(const std::string& path)
{
    errno = 0;
    return std::fopen(path.c_str(), "rb");
}

std::FILE* createNewFile(const std::string& path)
{
    errno = 0;
    // The "x" makes fopen fail when the name exists, where plain "wb" would empty that file.
    return std::fopen(path.c_str(), "wbx");
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

// unlink refuses a folder, whereas std::remove would delete an empty one.
bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

long currentProcessId() { return static_cast<long>(::getpid()); }

bool processIsRunning(long processId)
{
    // kill takes 0 and negative numbers as process groups. The upper bound keeps the cast from
    // wrapping: with a 32-bit pid_t, 4294967297 would become 1.
    if (processId <= 0 || processId > static_cast<long>(std::numeric_limits<pid_t>::max()))
        return false;
    // Signal 0 sends nothing and only checks the target; EPERM means the process exists but
    // belongs to someone else.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

std::string runningProgramPath()
{
    std::error_code ec;
    const fs::path self = fs::canonical("/proc/self/exe", ec);
    return ec ? std::string() : self.u8string();
}

std::vector<std::string> programArguments(int argc, char* argv[]) { return std::vector<std::string>(argv, argv + argc); }

void useUtf8Console() {}

#endif

std::string userKitFolder(const char* xdgVariable, const char* homeRelative, const char* windowsVariable)
{
#ifdef _WIN32
    (void)xdgVariable;
    (void)homeRelative;
    const wchar_t* base = _wgetenv(toWide(windowsVariable).c_str());
    if (!base || !*base)
        return {};
    return (std::filesystem::path(base) / "Convoria").u8string();
#else
    (void)windowsVariable;
    const char* base = std::getenv(xdgVariable);
    // A relative value is passed over as if unset. With "cfg" here, HOME "/home/u" and
    // homeRelative ".config", the result is "/home/u/.config/convoria".
    if (base && base[0] == '/')
        return (std::filesystem::u8path(base) / "convoria").u8string();
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return (std::filesystem::u8path(home) / homeRelative / "convoria").u8string();
#endif
}

} // namespace core
