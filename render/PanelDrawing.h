// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the panel's parts go and how its texts are drawn into the panel picture: the steps
// of the designer's previews (with their sample texts) and of a play (with real texts).
// Positions on the panel count from the top-left corner of the panel picture.
#include "core/PanelConfig.h"
#include "render/PanelFont.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace render {

// How far from the scene's corner a part of the panel can be placed: positions from a file
// are added in wider numbers and held within this, so that neither a sum of them nor a
// picture's far edge (a picture is far narrower than the rest of the int range) overflows.
constexpr int kFarthestPlace = 2000000000;
// origin + times * offset, each coordinate held within kFarthestPlace either way.
QPoint placed(QPoint origin, QPoint offset, int times = 1);

struct PanelLayout {
    PanelLayout() = default;
    explicit PanelLayout(const core::PanelConfig& config);

    QPoint avatar;
    QPoint name;
    QPoint textBox;     // the top-left corner of the first line of spoken text
    QPoint next;        // the next button
    QPoint decision;    // the first choice button
    QPoint choiceStep;  // from one choice button to the next ("Left dist:", "Top dist:")
    QPoint panelFree;   // the panel on the window when it is not placed on the bottom
    bool onBottom = true;

    // Where the panel picture goes: at the scene's left edge with its bottom edge on the
    // scene's, or at the free position.
    QPoint panelAt(const QRect& scene, QSize panel) const;
    // The choice button at place k (from 0).
    QPoint choiceButton(int k) const { return placed(decision, choiceStep, k); }
    // The top-left corner of the choice text at place k: 10 pixels right of the button, the
    // line centred on the button's height (halves rounded toward zero).
    QPoint choiceText(int k, QSize button, int lineHeight) const;
    // The top-left corner of line i of the spoken text.
    QPoint textLine(int i, int lineHeight) const { return placed(textBox, QPoint(0, lineHeight), i); }
};

// The designer's sample texts.
QString sampleName();
QStringList sampleLines();
QString sampleChoice(int k);  // k from 0 to 2

// The spoken text, one line below the other from the text box position.
void drawSpokenText(QImage& panel, const PanelFont& font, const PanelLayout& layout, const QStringList& lines);
// The designer's sample of the text box: the three sample lines, or for a glyph sheet its rows
// 1 to 3 (the first 16 cells) stretched to four rows' height.
void drawSampleSpokenText(QImage& panel, const PanelFont& font, const PanelLayout& layout);

void drawName(QImage& panel, const PanelFont& font, const PanelLayout& layout, const QString& name);
// The sample name, or for a glyph sheet the first 8 cells of row 2 stretched to twice their height.
void drawSampleName(QImage& panel, const PanelFont& font, const PanelLayout& layout);

// The text of the choice at place k beside its button (of the size of the choice picture).
void drawChoiceText(QImage& panel, const PanelFont& font, const PanelLayout& layout, int k, QSize button,
                    const QString& text);
// The sample choice text, or for a glyph sheet the first 16 cells of row 1.
void drawSampleChoiceText(QImage& panel, const PanelFont& font, const PanelLayout& layout, int k, QSize button);

// The avatar picture whole at its position; black left out when overlay is on.
void drawAvatar(QImage& panel, const QImage& avatar, const PanelLayout& layout, bool overlay);

} // namespace render
