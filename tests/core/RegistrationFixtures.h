// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the registration tests share: the Options window's call of InstallExt and the keys it
// leaves, in the form of MemoryRegistry::snapshot ("=text" for a string value, "" for none).
#include "core/Failure.h"
#include "core/FileTypeRegistration.h"

#include <functional>
#include <map>
#include <string>

namespace registration {

inline const std::string kProgram = "C:\\Tools\\Convoria.exe";

inline bool registerDlg(core::ClassesRegistry& registry, const std::string& extension = ".dlg",
                        const std::string& program = kProgram)
{
    return core::InstallExt(registry, extension, "Convoria File", "Convoria for 3D Game Studio", program, "%1", 0);
}

inline std::map<std::string, std::string> registeredKeys(const std::string& program = kProgram)
{
    return {
        {".dlg", "=Convoria File"},
        {"Convoria File", "=Convoria for 3D Game Studio"},
        {"Convoria File\\DefaultIcon", "=" + program + ",0"},
        {"Convoria File\\Shell", ""},
        {"Convoria File\\Shell\\Open", ""},
        {"Convoria File\\Shell\\Open\\Command", "=\"" + program + "\" \"%1\""},
    };
}

// The message of the Failure that action raises.
inline std::string failureText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Failure& e) {
        return e.what();
    }
    return "(no failure)";
}

} // namespace registration
