// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What convoria-cli and its map pictures plugin share (see cli/FitPluginInterface.h for why the
// function passes C++ objects): the name of the one exported function and its type.
#include "core/ConversationMap.h"

#include <string>

#if defined(_WIN32)
#define KIT_MAP_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KIT_MAP_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace cli {

constexpr const char* kMapPictureFunction = "convoria_cli_map_picture_1";

// Draws the map as format ("svg" or "png") into bytes; false with the reason in error.
using MapPictureFunction = bool (*)(const core::ConversationMap& map, const std::string& format, std::string& bytes,
                                    std::string& error);

} // namespace cli
