// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli's plugins (the fit check's, the map pictures'): modules with Qt that the program
// loads only for the commands that need them.
#include <string>

namespace cli {

struct PluginFunction {
    void* function = nullptr;
    std::string error;  // why there is no function: "its plugin ... is missing", the loader's error
};

// Loads the plugin file (a name such as "convoria-cli-fit.so") and finds its function.
PluginFunction loadPluginFunction(const char* file, const char* function);

} // namespace cli
