// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File-type registration the freedesktop way, in the user's own folders only:
//
//   $XDG_DATA_HOME/mime/packages/<name>.xml    shared-mime-info package: the MIME type
//                                              "application/x-<name>" with the glob "*<ext>"
//   $XDG_DATA_HOME/applications/<name>.desktop the program, started with the file ("%f")
//   $XDG_CONFIG_HOME/mimeapps.list             "[Default Applications]" entry for the type
//
// <name> comes from the file type name: letters and digits lower-cased, every run of other
// characters one "-", none at either end ("Convoria File" -> "convoria-file", MIME type
// "application/x-convoria-file"). Without XDG_DATA_HOME / XDG_CONFIG_HOME (or when they are
// not absolute) ~/.local/share and ~/.config are used. Afterwards the MIME and desktop
// databases are rebuilt by update-mime-database and update-desktop-database when they are
// installed.
//
// Unregistering an extension removes the packages that registering wrote for it (marked as
// such; another program's package is never touched), the desktop file of each such type and
// its entry in mimeapps.list, in whichever "[Default Applications]" section holds it (a file may
// repeat that header). The header goes with the entry only when it is the file's one such
// section and nothing else is left in it, mimeapps.list when nothing is left in it, and the
// folders mime/packages, mime and applications when they are left empty. Registering twice
// changes nothing the second time, nor does unregistering twice. So registering and
// unregistering again restores the folders as they were (mimeapps.list byte for byte when it
// ended with a line break, held no default for the same MIME type and no lone empty
// "[Default Applications]" section), apart from the databases the tools rebuild.
//
// An installed program comes with its own desktop entry and the system-wide MIME type; for it
// the registration writes the package and makes that entry the default (setInstalledDesktopId).
#include "core/FileTypeRegistration.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct FreedesktopFolders {
    std::string dataHome;    // $XDG_DATA_HOME
    std::string configHome;  // $XDG_CONFIG_HOME
    // $XDG_DATA_DIRS (/usr/local/share and /usr/share when unset): where the desktop finds the
    // desktop entries of installed programs.
    std::vector<std::string> dataDirs;
};

// From the environment; empty members when neither the variable nor HOME is usable.
FreedesktopFolders freedesktopFoldersFromEnvironment();

// "Convoria File" -> "convoria-file"; empty when the name holds no letter or digit.
std::string fileTypeSlug(std::string_view fileTypeName);

// Runs a program (argv[0], looked up on PATH) with its arguments, no shell in between, and waits
// for it. False when it is not installed, cannot be started or does not end with success.
using ToolRunner = std::function<bool(const std::vector<std::string>& argv)>;
bool runInstalledTool(const std::vector<std::string>& argv);

// The full path of an executable found on PATH, or empty.
std::string findOnPath(const std::string& program);

class FreedesktopFileTypes : public FileTypeRegistrar {
public:
    explicit FreedesktopFileTypes(FreedesktopFolders folders, ToolRunner runner = runInstalledTool);

    // False, writing nothing, for an empty or unusable extension, a file type name without a
    // letter or digit, an empty program path or folders that cannot be made. A file that cannot
    // be written throws Failure ("Cannot create file ..."). The icon index has no meaning here:
    // the desktop shows the type's generic icon.
    bool installExt(const std::string& extension, const std::string& fileType,
                    const std::string& description, const std::string& programPath,
                    const std::string& parameter, int iconIndex) override;
    // False, changing nothing, when no package written by installExt claims the extension.
    bool uninstallExt(const std::string& extension) override;

    // The desktop entry that an installed program comes with ("org.convoria.Convoria.desktop").
    // A program file whose installation ships that entry in a share folder the desktop reads
    // (dataHome or one of dataDirs; the share folder lies at installedShareRelative() from the
    // program's folder) is registered through it: that entry becomes the type's default
    // application and no desktop entry of the registration's own is written (one that an
    // earlier registration wrote goes). The package records the entry, so that unregistering
    // removes the default again, whichever program unregisters. Empty: never.
    void setInstalledDesktopId(std::string desktopId) { installedDesktopId_ = std::move(desktopId); }
    // The installed desktop entry through which programPath is registered; empty when none.
    std::string installedDesktopEntry(const std::string& programPath) const;

    // Where the files of a type go.
    std::string packagePath(const std::string& slug) const;
    std::string desktopPath(const std::string& slug) const;
    std::string mimeappsPath() const;

    // The file contents installExt writes.
    static std::string packageText(const std::string& mimeType, const std::string& extension,
                                   const std::string& description, const std::string& defaultDesktopId = {});
    static std::string desktopText(const std::string& mimeType, const std::string& programPath,
                                   const std::string& parameter, const std::string& description);
    // One command-line argument as the Exec key of a desktop file wants it (before the string
    // escapes of the file itself): in double quotes, with \ " ` $ escaped and % doubled.
    static std::string quoteExecArgument(std::string_view argument);

    // mimeapps.list with "<desktopId>" first in the default list of mimeType / without it. Only
    // the type's entries in "[Default Applications]" sections change; every other line stays
    // byte for byte.
    static std::string withDefaultApplication(std::string_view mimeapps, const std::string& mimeType,
                                              const std::string& desktopId);
    static std::string withoutDefaultApplication(std::string_view mimeapps, const std::string& mimeType,
                                                 const std::string& desktopId);

private:
    FreedesktopFolders folders_;
    ToolRunner runner_;
    std::string installedDesktopId_;
};

} // namespace core
