// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// convoria-cli map FILE [--format svg|png|dot] [-o OUT]: the conversation map without a window.
// DOT is written here; SVG and PNG are drawn by the map pictures plugin.
#include "cli/MapPluginInterface.h"

#include <ostream>
#include <string>
#include <vector>

namespace cli {

int runMap(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The plugin's drawing function, or null with the reason in error.
MapPictureFunction openMapPictures(std::string& error);

} // namespace cli
