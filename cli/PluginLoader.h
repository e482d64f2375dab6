// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finds a plugin of convoria-cli (the fit check's, the word count's) beside the program, or
// where an installed kit keeps it relative to the program, loads it and looks up its one
// function. A loaded plugin stays for the rest of the process.
#include <string>

namespace cli {

struct PluginFunction {
    void* function = nullptr;
    std::string error;  // why there is no function: "its plugin PATH is missing", ...
};

PluginFunction loadPluginFunction(const char* fileName, const char* functionName);

} // namespace cli
