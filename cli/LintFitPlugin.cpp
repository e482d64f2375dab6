// SPDX-License-Identifier: GPL-3.0-or-later
// The lint command's measure through its plugin (cli/FitPlugin.cpp), loaded the first time a
// panel with a text font is measured and kept for the rest of the process: the plugin starts
// Qt's application object, which stays.
#include "cli/FitPluginInterface.h"
#include "cli/PluginLoader.h"

namespace cli {
namespace {

struct Plugin {
    OpenFitFunction open = nullptr;
    std::string error;  // why there is no open function
};

Plugin load()
{
    const PluginFunction found = loadPluginFunction(KIT_CLI_FIT_PLUGIN, kOpenFitFunction);
    return {reinterpret_cast<OpenFitFunction>(found.function), found.error};
}

} // namespace

std::unique_ptr<LintFit> openLintFit(const core::PanelConfig& config, std::vector<std::string>& notes)
{
    if (!namesTextFont(config))
        return nullptr;  // nothing to measure in: no Qt
    static const Plugin plugin = load();
    if (!plugin.open) {
        notes.push_back(std::string(kFitCheckNotAvailable) + " (" + plugin.error + ")");
        return nullptr;
    }
    return std::unique_ptr<LintFit>(plugin.open(config, notes));
}

} // namespace cli
