#ifdef _WIN32
#include "core/WindowsRegistry.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601  // RegDeleteTreeW
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace core {

namespace {

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// Registry paths take no leading or doubled separators.
std::wstring keyPath(const std::string& key)
{
    std::wstring out;
    for (const wchar_t c : wide(key)) {
        if (c == L'\\' && (out.empty() || out.back() == L'\\'))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == L'\\')
        out.pop_back();
    return out;
}

HKEY rootKey(void* root) { return static_cast<HKEY>(root); }

} // namespace

WindowsClassesRegistry::WindowsClassesRegistry()
{
    // Writing below HKEY_CLASSES_ROOT lands in HKEY_LOCAL_MACHINE\Software\Classes; try whether
    // this user may create keys there.
    HKEY machine = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes", 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                      &machine) == ERROR_SUCCESS) {
        RegCloseKey(machine);
        root_ = HKEY_CLASSES_ROOT;
        return;
    }
    HKEY user = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Classes", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &user, nullptr) == ERROR_SUCCESS) {
        root_ = user;
        userClasses_ = true;
    } else {
        root_ = HKEY_CLASSES_ROOT;
    }
}

WindowsClassesRegistry::~WindowsClassesRegistry()
{
    if (userClasses_)
        RegCloseKey(rootKey(root_));
}

bool WindowsClassesRegistry::keyExists(const std::string& key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(rootKey(root_), keyPath(key).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool WindowsClassesRegistry::openKey(const std::string& key)
{
    HKEY h = nullptr;
    if (RegCreateKeyExW(rootKey(root_), keyPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool WindowsClassesRegistry::writeDefault(const std::string& key, const std::string& value)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(rootKey(root_), keyPath(key).c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
        return false;
    const std::wstring text = wide(value);
    const LONG result = RegSetValueExW(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(h);
    return result == ERROR_SUCCESS;
}

ClassesRegistry::DefaultValue WindowsClassesRegistry::readDefault(const std::string& key)
{
    DefaultValue out;
    HKEY h = nullptr;
    if (RegOpenKeyExW(rootKey(root_), keyPath(key).c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return out;
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
            DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes)
                == ERROR_SUCCESS) {
                out.kind = DefaultValue::String;
                out.text = narrow(std::wstring(buffer.data()));
            }
        } else {
            out.kind = DefaultValue::OtherType;
        }
    }
    RegCloseKey(h);
    return out;
}

bool WindowsClassesRegistry::deleteKeyTree(const std::string& key)
{
    const std::wstring path = keyPath(key);
    if (path.empty())
        return false;
    // RegDeleteTreeW removes the subkeys depth first and then the key itself.
    return RegDeleteTreeW(rootKey(root_), path.c_str()) == ERROR_SUCCESS;
}

bool WindowsFileTypes::installExt(const std::string& extension, const std::string& fileType,
                                  const std::string& description, const std::string& programPath,
                                  const std::string& parameter, int iconIndex)
{
    WindowsClassesRegistry registry;
    return InstallExt(registry, extension, fileType, description, programPath, parameter, iconIndex);
}

bool WindowsFileTypes::uninstallExt(const std::string& extension)
{
    WindowsClassesRegistry registry;
    return UnInstallExt(registry, extension);
}

} // namespace core
#endif
