// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/PluginLoader.h"

#include "core/PlatformFiles.h"
#include "core/SafeFile.h"

#include <filesystem>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace cli {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
std::string windowsErrorText(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '
                                || message.back() == L'.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : core::fromWide(message);
}

void* loadLibrary(const fs::path& path, std::string& error)
{
    // The DLLs the plugin imports (Qt's) are looked for in its own folder first.
    HMODULE module = LoadLibraryExW(path.wstring().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        error = windowsErrorText(GetLastError());
    return module;
}

void* symbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* loadLibrary(const fs::path& path, std::string& error)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "unknown error";
    }
    return library;
}

void* symbol(void* library, const char* name) { return dlsym(library, name); }
#endif

// Where the plugin may be: beside the program (the program folder, the build tree), then where
// an installed kit keeps it, relative to the program.
std::vector<fs::path> places(const char* fileName)
{
    const fs::path self = core::nativePath(core::runningProgramPath());
    if (self.empty())
        return {};
    const fs::path folder = self.parent_path();
    std::vector<fs::path> out{folder / fileName};
    const fs::path installed = (folder / KIT_CLI_FIT_PLUGIN_FROM_BIN / fileName).lexically_normal();
    if (installed != out.front().lexically_normal())
        out.push_back(installed);
    return out;
}

} // namespace

PluginFunction loadPluginFunction(const char* fileName, const char* functionName)
{
    PluginFunction plugin;
    const std::vector<fs::path> candidates = places(fileName);
    for (const fs::path& path : candidates) {
        if (!core::fileExists(path.u8string()))
            continue;
        std::string why;
        void* library = loadLibrary(path, why);
        if (!library) {
            plugin.error = "its plugin " + path.u8string() + " cannot be loaded: " + why;
            return plugin;
        }
        plugin.function = symbol(library, functionName);
        if (!plugin.function)
            plugin.error = "its plugin " + path.u8string() + " has no function " + functionName;
        return plugin;
    }
    if (candidates.empty())
        plugin.error = "the folder of its plugin is unknown: the system does not tell where the program is";
    else if (candidates.size() == 1)
        plugin.error = "its plugin " + candidates.front().u8string() + " is missing";
    else
        plugin.error = "its plugin is missing: there is neither " + candidates[0].u8string() + " nor "
                     + candidates[1].u8string();
    return plugin;
}

} // namespace cli
