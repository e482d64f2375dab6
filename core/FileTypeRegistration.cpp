// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileTypeRegistration.h"

#include "core/Failure.h"

#ifdef _WIN32
#include "core/WindowsRegistry.h"
#else
#include "core/FreedesktopFileTypes.h"
#include "core/KitFolder.h"
#endif

namespace core {

namespace {

void writeOrFail(ClassesRegistry& registry, const std::string& key, const std::string& value)
{
    if (!registry.writeDefault(key, value))
        throw Failure("Failed to set data for ''");
}

// A file type is one key at the top of the classes root: a name without "\". An empty name
// would stand for the root itself.
bool isFileTypeName(const std::string& name)
{
    return !name.empty() && name.find('\\') == std::string::npos;
}

} // namespace

bool InstallExt(ClassesRegistry& registry, std::string extension, const std::string& fileType,
                const std::string& description, const std::string& programPath,
                const std::string& parameter, int iconIndex)
{
    if (extension.empty() || !isFileTypeName(fileType))
        return false;
    if (extension.front() != '.')
        extension.insert(extension.begin(), '.');

    if (!registry.openKey(extension))
        return false;
    writeOrFail(registry, extension, fileType);

    if (!registry.openKey(fileType))
        return false;
    writeOrFail(registry, fileType, description);

    const std::string iconKey = fileType + "\\DefaultIcon";
    if (!registry.openKey(iconKey))
        return false;
    writeOrFail(registry, iconKey, programPath + "," + std::to_string(iconIndex));

    const std::string commandKey = "\\" + fileType + "\\Shell\\Open\\Command";
    if (!registry.openKey(commandKey))
        return false;
    writeOrFail(registry, commandKey, "\"" + programPath + "\" \"" + parameter + "\"");
    return true;
}

bool UnInstallExt(ClassesRegistry& registry, std::string extension)
{
    if (extension.empty())
        return false;
    if (extension.front() != '.')
        extension.insert(extension.begin(), '.');
    if (!registry.keyExists(extension))
        return false;

    const ClassesRegistry::DefaultValue value = registry.readDefault(extension);
    if (value.kind == ClassesRegistry::DefaultValue::OtherType)
        throw Failure("Invalid data type for ''");
    // An extension that names no file type is left alone: nothing but the extension's own key
    // could be meant, and it may belong to another program.
    if (value.kind != ClassesRegistry::DefaultValue::String || !isFileTypeName(value.text))
        return false;
    const std::string& fileType = value.text;
    if (!registry.keyExists(fileType))
        return false;

    if (!registry.deleteKeyTree(extension))
        return false;
    return registry.deleteKeyTree(fileType);
}

std::unique_ptr<FileTypeRegistrar> systemFileTypeRegistrar()
{
#ifdef _WIN32
    return std::make_unique<WindowsFileTypes>();
#else
    auto types = std::make_unique<FreedesktopFileTypes>(freedesktopFoldersFromEnvironment());
    types->setInstalledDesktopId(installedDesktopId());
    return types;
#endif
}

} // namespace core
