// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What convoria-cli and its fit check plugin share: the name of the one function the plugin
// exports and its type. Both are built from the same sources with the same compiler and share
// the C++ run-time library, so the function passes C++ objects; the name carries the version of
// this interface, so that a plugin of another version is not called.
#include "cli/LintFit.h"

#if defined(_WIN32)
#define KIT_FIT_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KIT_FIT_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace cli {

constexpr const char* kOpenFitFunction = "convoria_cli_open_fit_1";

// The measure of the panel of config (a PanelConfig that names a text font) and what lint says
// about it; never null. The caller deletes the object (its destructor is the plugin's).
using OpenFitFunction = LintFit* (*)(const core::PanelConfig& config, std::vector<std::string>& notes);

} // namespace cli
