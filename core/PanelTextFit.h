// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the texts of a conversation fit the panel the game draws them in. Measuring needs the
// panel's fonts and pictures, which the core does not read: the programs hand the check of a
// conversation an implementation (render/PanelFit.h).
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class FitKind {
    LineTooWide,      // a line of a spoken text runs past the right edge of the panel
    LinesBelowPanel,  // the lines of a spoken text run past the bottom of the panel
    ChoiceTooWide,    // a choice text runs past the room beside its button
    MissingGlyph,     // a bitmap font's glyph sheet holds no glyph for a character
    ChoiceBelowPanel,  // a choice's button or text runs past the bottom of the panel
    ChoiceOverNextButton,  // a choice text runs into the next choice's button
};

struct FitIssue {
    FitKind kind = FitKind::LineTooWide;
    std::string message;
};

class PanelTextFit {
public:
    virtual ~PanelTextFit() = default;
    // A spoken text as stored ("\n" breaks lines), in the player's or the entity's font.
    virtual void spokenText(std::string_view text, bool player, std::vector<FitIssue>& issues) const = 0;
    // A choice text at this place among its decision's choices (from 0); followed: another
    // choice comes after it.
    virtual void choiceText(std::string_view text, int place, bool followed, std::vector<FitIssue>& issues) const = 0;
};

} // namespace core
