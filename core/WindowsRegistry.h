// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows registry below HKEY_CLASSES_ROOT. Where the user may not write there (the
// machine-wide classes need administrator rights), the user's own classes key
// HKEY_CURRENT_USER\Software\Classes is used instead, which Windows merges into the same view.
#ifdef _WIN32
#include "core/FileTypeRegistration.h"

#include <string>

namespace core {

class WindowsClassesRegistry : public ClassesRegistry {
public:
    // HKEY_CLASSES_ROOT when this user may create keys in the machine's classes
    // (HKEY_LOCAL_MACHINE\Software\Classes), otherwise HKEY_CURRENT_USER\Software\Classes.
    WindowsClassesRegistry();
    // The same choice between two keys below HKEY_CURRENT_USER, named by their paths: the
    // entries go below machineClasses when this user may create keys there, otherwise below
    // userClasses (created when missing); when neither can be had, every step fails. Lets
    // the choice be tried on keys that belong to nobody else.
    WindowsClassesRegistry(const std::string& machineClasses, const std::string& userClasses);
    ~WindowsClassesRegistry() override;
    WindowsClassesRegistry(const WindowsClassesRegistry&) = delete;
    WindowsClassesRegistry& operator=(const WindowsClassesRegistry&) = delete;

    bool keyExists(const std::string& key) override;
    bool openKey(const std::string& key) override;
    bool writeDefault(const std::string& key, const std::string& value) override;
    DefaultValue readDefault(const std::string& key) override;
    bool deleteKeyTree(const std::string& key) override;

    // True when the entries go to HKEY_CURRENT_USER\Software\Classes.
    bool usesUserClasses() const { return userClasses_; }

private:
    void choose(void* machineParent, const std::wstring& machinePath, void* userParent,
                const std::wstring& userPath, bool throughClassesRoot);
    void* root_ = nullptr;  // HKEY
    bool ownsRoot_ = false;
    bool userClasses_ = false;
};

// InstallExt / UnInstallExt over the Windows registry.
class WindowsFileTypes : public FileTypeRegistrar {
public:
    bool installExt(const std::string& extension, const std::string& fileType,
                    const std::string& description, const std::string& programPath,
                    const std::string& parameter, int iconIndex) override;
    bool uninstallExt(const std::string& extension) override;
};

} // namespace core
#endif
