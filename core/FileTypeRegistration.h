// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Registering a file extension with the desktop, so that opening such a file starts the
// editor with the file's path. On Windows the entries go into the registry below the classes
// root; on other systems into the user's freedesktop folders (see FreedesktopFileTypes.h).
#include <memory>
#include <string>

namespace core {

// The keys below the classes root of the registry (HKEY_CLASSES_ROOT on Windows). A key is
// named by its path from the root, parts separated by "\"; empty parts (a leading "\") are
// ignored. Key names compare without regard to letter case.
class ClassesRegistry {
public:
    virtual ~ClassesRegistry() = default;

    virtual bool keyExists(const std::string& key) = 0;
    // Opens the key with full access, creating it (and the keys above it) when missing.
    // False when the key cannot be opened or created.
    virtual bool openKey(const std::string& key) = 0;
    // Writes a string as the key's default (unnamed) value; false when it cannot be written.
    virtual bool writeDefault(const std::string& key, const std::string& value) = 0;

    struct DefaultValue {
        enum Kind { Absent, String, OtherType };
        Kind kind = Absent;
        std::string text;  // for String
    };
    virtual DefaultValue readDefault(const std::string& key) = 0;
    // Deletes the key with all its subkeys, deepest first; false when that fails (or the key
    // does not exist).
    virtual bool deleteKeyTree(const std::string& key) = 0;
};

// InstallExt: extension (".dlg"; a missing leading "." is added), file type name, its
// description, the program file, the parameter that stands for the opened file ("%1") and the
// icon index in the program file. True when every entry was written; entries written before a
// failing step stay. A value that cannot be written throws Failure("Failed to set data for ''").
bool InstallExt(ClassesRegistry& registry, std::string extension, const std::string& fileType,
                const std::string& description, const std::string& programPath,
                const std::string& parameter, int iconIndex);

// UnInstallExt: deletes the extension's key and the file type key it points to (whichever
// program registered that type). False, with nothing deleted, when the extension has no key or
// points to no existing file type; an empty or absent value names no file type. A default value
// that is not a string throws Failure("Invalid data type for ''").
bool UnInstallExt(ClassesRegistry& registry, std::string extension);

// The same two operations for whatever the system keeps its file types in.
class FileTypeRegistrar {
public:
    virtual ~FileTypeRegistrar() = default;
    virtual bool installExt(const std::string& extension, const std::string& fileType,
                            const std::string& description, const std::string& programPath,
                            const std::string& parameter, int iconIndex) = 0;
    virtual bool uninstallExt(const std::string& extension) = 0;
};

// InstallExt / UnInstallExt over a registry (not owned).
class RegistryFileTypes : public FileTypeRegistrar {
public:
    explicit RegistryFileTypes(ClassesRegistry& registry) : registry_(registry) {}
    bool installExt(const std::string& extension, const std::string& fileType,
                    const std::string& description, const std::string& programPath,
                    const std::string& parameter, int iconIndex) override
    {
        return InstallExt(registry_, extension, fileType, description, programPath, parameter, iconIndex);
    }
    bool uninstallExt(const std::string& extension) override { return UnInstallExt(registry_, extension); }

private:
    ClassesRegistry& registry_;
};

// The registrar of this system: the Windows registry on Windows, the user's freedesktop
// folders elsewhere.
std::unique_ptr<FileTypeRegistrar> systemFileTypeRegistrar();

} // namespace core
