// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's file functions for paths held as UTF-8. On Windows each call converts the path
// to UTF-16 and uses the wide-character function (_wfsopen, MoveFileExW, CreateDirectoryW ...),
// so every name works whatever the ANSI code page; elsewhere the bytes go to the system as
// they are. A failure returns false or null and leaves its reason in errno.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace core {

// The path as the standard library's path type (std::filesystem::u8path).
std::filesystem::path nativePath(const std::string& utf8Path);

// Opens an existing file for reading in binary mode. On Windows other programs may read the
// file meanwhile but not write it.
std::FILE* openFileForReading(const std::string& path);

// Creates a new file for writing in binary mode; fails with EEXIST when the name is taken.
// On Windows no other program may open the file until it is closed.
std::FILE* createNewFile(const std::string& path);

// Moves a file onto another name, replacing a file of that name.
bool replaceFile(const std::string& from, const std::string& to);

bool removeFile(const std::string& path);

// Creates one folder; the folder above it must exist. EEXIST when the name is taken.
bool makeFolder(const std::string& path);

// The number of the running process, and whether a process of that number is running.
long currentProcessId();
bool processIsRunning(long processId);

// The full path of the running program file; empty when the system cannot tell.
std::string runningProgramPath();

// The kit's folder in one of the user's base folders: $<xdgVariable>/convoria when that variable
// holds an absolute path, else ~/<homeRelative>/convoria; %<windowsVariable>%\Convoria on
// Windows. Empty when neither the variable nor the home folder is known.
std::string userKitFolder(const char* xdgVariable, const char* homeRelative, const char* windowsVariable);

// The program's arguments in UTF-8, argv[0] first. On Windows they are taken from the wide
// command line, as argv holds them in the ANSI code page.
std::vector<std::string> programArguments(int argc, char* argv[]);

// Lets standard output and standard error carry UTF-8 bytes unchanged ("\n" stays "\n" on
// Windows too, and a console shows the text as UTF-8).
void useUtf8Console();

#ifdef _WIN32
std::wstring toWide(const std::string& utf8);
std::string fromWide(const std::wstring& text);
// The errno value that stands for a Windows error code.
int errnoOfWindowsError(unsigned long windowsError);
#endif

} // namespace core
