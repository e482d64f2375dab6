// SPDX-License-Identifier: GPL-3.0-or-later
// The lint command without a measure: this convoria-cli was built without Qt.
#include "cli/LintFit.h"

namespace cli {

std::unique_ptr<LintFit> openLintFit(const core::PanelConfig& config, std::vector<std::string>& notes)
{
    if (namesTextFont(config))
        notes.push_back(std::string(kFitCheckNotAvailable) + " (built without Qt)");
    return nullptr;
}

} // namespace cli
