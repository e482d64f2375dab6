// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measure of spoken and choice texts in the panel for the lint command. Measuring needs the
// panel's fonts, so it needs Qt: a convoria-cli built without Qt has no measure and says so.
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

// Reads the PanelConfig at configPath with the pictures and fonts it names. notes receives
// what lint says about the measure: why it cannot measure (only when the PanelConfig names a
// text font), fonts measured in place of others.
std::unique_ptr<LintFit> openLintFit(const std::string& configPath, std::vector<std::string>& notes);

} // namespace cli
