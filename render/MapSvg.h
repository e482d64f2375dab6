// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The conversation map as an SVG file, through Qt's SVG module. Builds without that module
// (KIT_MAP_SVG 0, as on Windows, whose Qt lacks it) offer PNG only.
#include "core/ConversationMap.h"

#include <QString>

class QIODevice;

namespace render {

// Whether this build writes SVG.
bool mapSvgAvailable();
// Writes the whole map as SVG into an open device.
bool writeMapSvg(const core::ConversationMap& map, QIODevice* device);
// Writes the whole map as an SVG file (replacing the file only once it is complete); false with
// the reason in error when it cannot.
bool writeMapSvg(const core::ConversationMap& map, const QString& path, QString* error);

} // namespace render
