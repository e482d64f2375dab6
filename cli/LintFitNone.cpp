// SPDX-License-Identifier: GPL-3.0-or-later
// The lint command without a measure: this convoria-cli was built without Qt.
#include "cli/LintFit.h"

#include "core/Failure.h"
#include "core/PanelConfig.h"

namespace cli {
namespace {

class NoLintFit final : public LintFit {
public:
    const core::PanelTextFit* fit() const override { return nullptr; }
};

} // namespace

std::unique_ptr<LintFit> openLintFit(const std::string& configPath, std::vector<std::string>& notes)
{
    core::PanelConfig config;
    try {
        config = core::load_config(configPath);
    } catch (const core::Failure&) {
        return std::make_unique<NoLintFit>();
    }
    if (!config.playerFont.empty() || !config.entityFont.empty())
        notes.push_back("the fit check of the texts in the panel is not available in this build of convoria-cli "
                        "(built without Qt)");
    return std::make_unique<NoLintFit>();
}

} // namespace cli
