// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the kit keeps its files.
//
// Run from its own folder (the build lays one out: the programs beside Fonts/, Configs/,
// Images/, bin/ and Projects/), the kit keeps every file there, as long as that folder can be
// written. An installed kit has its programs in a bin folder and its data, read-only, in
// <bin>/../share/convoria; a program folder that cannot be written (a kit on a read-only disk or
// in a folder of another user) is read-only data too. In both cases the kit keeps its files in
// the user's data folder ($XDG_DATA_HOME/convoria, by default ~/.local/share/convoria;
// %APPDATA%\Convoria on Windows), which the first start fills from the read-only data: the
// folders of the layout and the files the kit ships in them (never the projects) are copied.
// Later starts only make layout folders that are missing: nothing the author has there is
// ever replaced, and nothing the author removed comes back. So the user's data folder is a program folder of its own: the
// character files of the font generator are read from it too (an author may change them there),
// and the files written beside them (Recent.txt, recent.dat, prev.bmp, Fonts/temp.bmp, the
// generated projects) land in it.
#include <functional>
#include <string>
#include <vector>

namespace core {

// The folders of a program folder, in the order they are copied.
const std::vector<std::string>& programFolderLayout();

// Where an installed kit's data lies, relative to the folder of its programs ("../share/convoria").
std::string installedDataRelative();
// Where an installed kit's shared files lie, relative to the folder of its programs ("../share").
std::string installedShareRelative();

// The desktop entry an installed Convoria comes with ("org.convoria.Convoria.desktop").
std::string installedDesktopId();

// True when a file can be created in the folder: one is created and removed again. Root may
// write where the permission bits say no; this tells what the running process can do.
bool folderIsWritable(const std::string& folder);

// $XDG_DATA_HOME/convoria (~/.local/share/convoria when the variable is unset or not absolute);
// %APPDATA%\Convoria on Windows. Empty when neither the variable nor the home folder is known.
std::string userDataFolderFromEnvironment();

struct KitFolder {
    std::string folder;        // where the kit keeps and finds its files
    std::string readOnlyData;  // what the folder is completed from; empty: nothing to copy
};

using WritableCheck = std::function<bool(const std::string& folder)>;

// programDir: the folder of the running program file. The choice:
//  - programDir holds the kit's data (its Fonts folder): programDir itself when it can be
//    written, else the user's data folder completed from programDir;
//  - an installed kit (programDir/<installedDataRelative> holds the kit's data): the user's
//    data folder completed from the installed data, whoever runs the program;
//  - otherwise programDir.
// Without a user's data folder (userData empty) the read-only folder itself is used.
KitFolder chooseKitFolder(const std::string& programDir, const std::string& userData,
                          const WritableCheck& writable = folderIsWritable);

// Creates the layout folders that `to` lacks and, unless `to` has been filled before, copies
// into it the folders of the layout found in `from` with everything below them that `to`
// lacks, except the projects; a file or folder already in `to` is never replaced. A fill that
// is complete is marked in `to`, and later calls copy nothing. Files outside the layout
// folders (programs, lists of recent files) are not copied. Copies are writable by their
// owner. False when something could not be created or copied; whatever could be copied is.
bool completeKitFolder(const std::string& from, const std::string& to);

// chooseKitFolder, then completeKitFolder when there is something to copy. The folder to use.
std::string prepareKitFolder(const std::string& programDir, const std::string& userData);

} // namespace core
