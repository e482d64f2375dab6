// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which texts will not fit the panel, measured with the PanelConfig's fonts on its panel
// picture, by the drawing rules of the panel:
// - a spoken text is drawn line below line from the text box position, a line's height apart;
//   a line runs past when its left edge plus its width lies beyond the panel picture's right
//   edge, and lines run past when their bottom lies below the panel picture's bottom edge;
// - a choice text is drawn beside its button, from 10 pixels right of the button; it runs
//   past when it reaches beyond the panel picture's right edge or, where the choice buttons
//   stand side by side ("Left dist:" above 0), into the next choice's button;
// - a glyph sheet holds the characters of codes 32 to 127; any other character of a text drawn
//   with it has no glyph.
// A TrueType line is as wide as its advance; a glyph sheet line is one cell per character.
#include "core/PanelTextFit.h"
#include "render/PanelLook.h"

#include <QFontMetrics>
#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace render {

struct FitMark {
    core::FitKind kind = core::FitKind::LineTooWide;
    QString message;
    QRect area;  // on the panel picture: the text as drawn, which may reach outside it
};

class PanelFit : public core::PanelTextFit {
public:
    // look must outlive the fit; measurable() must hold.
    explicit PanelFit(const PanelLook& look);
    ~PanelFit() override;

    // The problems of a spoken text given as its lines.
    std::vector<FitMark> spoken(const QStringList& lines, bool player) const;
    // The problems of the choice text at place k (from 0); followed: another choice is shown
    // after it.
    std::vector<FitMark> choice(const QString& text, int k, bool followed) const;

    void spokenText(std::string_view text, bool player, std::vector<core::FitIssue>& issues) const override;
    void choiceText(std::string_view text, int place, bool followed, std::vector<core::FitIssue>& issues) const override;

    struct Measure;

private:
    void glyphs(const Measure& m, const QString& text, const QString& which, const QRect& area,
                std::vector<FitMark>& out) const;

    const PanelLook& look_;
    std::unique_ptr<Measure> player_, entity_;
};

} // namespace render
