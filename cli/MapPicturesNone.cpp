// SPDX-License-Identifier: GPL-3.0-or-later
// A build without Qt draws no map pictures (DOT only).
#include "cli/MapCommand.h"

namespace cli {

MapPictureFunction openMapPictures(std::string& error)
{
    error = "built without Qt";
    return nullptr;
}

} // namespace cli
