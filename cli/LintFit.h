// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measure of spoken and choice texts in the panel for the lint command. Measuring needs the
// panel's fonts, so it needs Qt. convoria-cli itself does not link Qt: the measure is a plugin
// (cli/FitPlugin.cpp, loaded by cli/LintFitPlugin.cpp) that lint loads only when the panel names
// a text font, so that every other command starts without Qt's libraries. A convoria-cli built
// without Qt has no measure and says so (cli/LintFitNone.cpp).
#include "core/PanelConfig.h"
#include "core/PanelTextFit.h"

#include <memory>
#include <string>
#include <vector>

namespace cli {

class LintFit {
public:
    virtual ~LintFit() = default;
    // The measure, or null when the texts cannot be measured in this panel.
    virtual const core::PanelTextFit* fit() const = 0;
};

// The measure of the panel of config, with the pictures and fonts it names; null when config
// names no text font (nothing is measured then, and nothing said). notes receives what lint
// says about the measure: why it cannot measure, fonts measured in place of others.
std::unique_ptr<LintFit> openLintFit(const core::PanelConfig& config, std::vector<std::string>& notes);

// The first words of the note of a convoria-cli that cannot measure; the reason follows in
// brackets.
constexpr const char* kFitCheckNotAvailable =
    "the fit check of the texts in the panel is not available in this build of convoria-cli";

// Whether config names a font for the texts.
inline bool namesTextFont(const core::PanelConfig& config)
{
    return !config.playerFont.empty() || !config.entityFont.empty();
}

} // namespace cli
