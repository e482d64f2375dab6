// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests expect where Windows and the other systems differ.
#include <initializer_list>
#include <string>

namespace platform {

#ifdef _WIN32
// The separator the kit puts between the parts of a path it builds.
inline const std::string kSeparator = "\\";
// Windows reports a file in the folder part of a path as a path that does not exist.
inline const std::string kFileInFolderPartError = "No such file or directory";
#else
inline const std::string kSeparator = "/";
inline const std::string kFileInFolderPartError = "Not a directory";
#endif

// The parts joined by the native separator.
inline std::string joined(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : kSeparator) + part;
    return out;
}

} // namespace platform
