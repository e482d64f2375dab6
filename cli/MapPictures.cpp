// SPDX-License-Identifier: GPL-3.0-or-later
// The map pictures through their plugin (cli/MapPlugin.cpp), loaded at the first picture.
#include "cli/MapCommand.h"
#include "cli/PluginLibrary.h"

namespace cli {

MapPictureFunction openMapPictures(std::string& error)
{
    static const PluginFunction plugin = loadPluginFunction(KIT_CLI_MAP_PLUGIN, kMapPictureFunction);
    error = plugin.error;
    return reinterpret_cast<MapPictureFunction>(plugin.function);
}

} // namespace cli
