// SPDX-License-Identifier: GPL-3.0-or-later
#ifdef _WIN32
#include "core/WindowsRegistry.h"

#include "core/PlatformFiles.h"

#ifndef _WIN32_WINNT
// Keeps registry entries below one root key, which choose picks once when the object is
// constructed. The later calls clean their key with keyPath, open it relative to root_ and close
// their own handle before returning; registry errors come back as false or as an unfilled
// DefaultValue. WindowsFileTypes builds a new registry object for each install or uninstall, so
// the root is chosen afresh each time.
#define _WIN32_WINNT 0x0601  // RegDeleteTreeW
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

namespace core {

namespace {

// Registry paths take no leading or doubled separators.
std::wstring keyPath(const std::string& key)
{
    std::wstring out;
    for (const wchar_t c : toWide(key)) {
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
    // Writing below HKEY_CLASSES_ROOT lands in HKEY_LOCAL_MACHINE\Software\Classes unless the
    // user's classes hold the key already.
    choose(HKEY_LOCAL_MACHINE, L"Software\\Classes", HKEY_CURRENT_USER, L"Software\\Classes", true);
}

WindowsClassesRegistry::WindowsClassesRegistry(const std::string& machineClasses, const std::string& userClasses)
{
    choose(HKEY_CURRENT_USER, keyPath(machineClasses), HKEY_CURRENT_USER, keyPath(userClasses), false);
}

void WindowsClassesRegistry::choose(void* machineParent, const std::wstring& machinePath, void* userParent,
                                    const std::wstring& userPath, bool throughClassesRoot)
{
    HKEY machine = nullptr;
    // Opening with these rights is the test itself: it succeeds only when the key exists and this
    // user may create subkeys in it.
    if (RegOpenKeyExW(rootKey(machineParent), machinePath.c_str(), 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE,
                      &machine) == ERROR_SUCCESS) {
        if (throughClassesRoot) {
            RegCloseKey(machine);
            // The opened key served only as a probe. HKEY_CLASSES_ROOT is a predefined handle, so
            // ownsRoot_ stays false and the destructor leaves it alone.
            root_ = HKEY_CLASSES_ROOT;
        } else {
            root_ = machine;
            ownsRoot_ = true;
        }
        return;
    }
    HKEY user = nullptr;
    // Opens the key when it exists and creates it otherwise.
    if (RegCreateKeyExW(rootKey(userParent), userPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &user,
                        nullptr) == ERROR_SUCCESS) {
        root_ = user;
        ownsRoot_ = true;
        userClasses_ = true;
    } else {
        // Neither key could be had. userClasses_ stays false here, even though the machine's
        // classes refused the probe.
        root_ = throughClassesRoot ? HKEY_CLASSES_ROOT : nullptr;
    }
}

WindowsClassesRegistry::~WindowsClassesRegistry()
{
    if (ownsRoot_)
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
    // Creates missing parent keys along the path too, and also succeeds when the key is already
    // there. Closing the handle leaves the key in place.
    if (RegCreateKeyExW(rootKey(root_), keyPath(key).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool WindowsClassesRegistry::writeDefault(const std::string& key, const std::string& value)
{
    HKEY h = nullptr;
    // This opens but never creates, so the key must exist already, for instance through openKey.
    if (RegOpenKeyExW(rootKey(root_), keyPath(key).c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS)
        return false;
    const std::wstring text = toWide(value);
    // A null value name addresses the key's default value. The size is in bytes and includes the
    // terminating null: "abc" gives (3 + 1) * 2 = 8.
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
    // The first query passes no buffer and fetches just the type and size. When it fails, as for a
    // key without a default value, out is returned as constructed.
    if (RegQueryValueExW(h, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // Stored strings need not end in a null, so one zeroed element is added: 6 bytes of
            // data give 3 + 1 = 4 elements, and the last stays zero.
            std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
            DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
            if (RegQueryValueExW(h, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes)
                == ERROR_SUCCESS) {
                out.kind = DefaultValue::String;
                out.text = fromWide(std::wstring(buffer.data()));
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
    // A key made only of separators ends up empty as well, and an empty path names no key below
    // the root.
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
