// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel of a PanelConfig as the game shows it: its pictures and fonts read once, and the
// dialog or decision panel composed over a scene the way the designer's previews place it.
#include "core/PanelConfig.h"
#include "render/PanelDrawing.h"
#include "render/PanelFont.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

namespace render {

struct PanelLook {
    core::PanelConfig config;
    PanelLayout layout;
    QImage background;
    QImage nextUp, nextOver, nextDown;
    QImage choiceUp, choiceOver, choiceDown;
    QImage playerAvatar, entityAvatar;
    PanelFont playerFont;  // the player's texts and the choice texts
    PanelFont entityFont;  // the entity's texts (the player font when the entity has none)
    PanelFont nameFont;

    // Why the panel cannot be drawn as the PanelConfig says (the first reason, as the
    // designer's previews would say it); empty when it can.
    QString unusable;
    // Why the texts cannot be measured (the panel picture or the player font cannot be read);
    // empty when they can.
    QString unmeasurable;
    // Why the choice texts cannot be measured (the choice picture cannot be read).
    QString choicesUnmeasurable;
    // What is drawn otherwise than the PanelConfig says: a font face that is not installed and
    // the face used in its place, a font that another stands in for, a missing avatar.
    QStringList notes;
    // Those of the notes that concern the fonts, and so the measure of the texts.
    QStringList fontNotes;

    bool usable() const { return unusable.isEmpty(); }
    // Whether the texts can be measured: the panel picture and the player font are there.
    bool measurable() const { return !background.isNull() && !playerFont.isNull(); }
    // Whether the choice texts can be measured as well: the choice picture is there too.
    bool choicesMeasurable() const { return measurable() && !choiceUp.isNull(); }
};

// What to say about measuring texts in this panel: why they cannot be measured (only when the
// PanelConfig names a text font, so that a panel still being set up says nothing), why the
// choice texts cannot, and the fonts measured in place of others.
QStringList fitNotes(const PanelLook& look);

// Reads every picture and font the PanelConfig names. baseFont: the font a TrueType descriptor
// starts from (its face stands in when the descriptor names none).
PanelLook loadPanelLook(const core::PanelConfig& config, const QFont& baseFont = QFont());
// The same for the PanelConfig file at path; a file that cannot be read gives a look that is
// not usable, its error as the reason.
PanelLook loadPanelLookFile(const QString& path, const QFont& baseFont = QFont());

// What the panel shows.
struct PanelTexts {
    enum class Panel { Dialog, Decision };
    Panel panel = Panel::Dialog;
    bool sample = false;  // the designer's sample texts in place of those below
    bool player = true;   // the dialog panel: the player speaks (else the entity)
    QString name;         // the speaker's name, when names are shown
    QStringList lines;    // the spoken text, one entry a line
    QStringList choices;  // the decision panel: one text a button
};

// The panel composed over the scene: the scene at 0, 0, the panel picture with its texts, name
// and avatar, and the buttons above it, on a picture as large as all of them reach (right and
// down from 0, 0; what lies left of or above it is cut off), filled with fill where nothing lies.
struct ComposedPanel {
    enum class ButtonState { Up, Over, Down };

    PanelTexts::Panel kind = PanelTexts::Panel::Dialog;
    QImage base;              // everything but the buttons
    QPoint panelAt;           // the panel picture's top-left corner on base
    QImage panel;             // the panel picture with its texts, as it is drawn
    QVector<QRect> buttons;   // the next button, or the choice buttons in their order, on base
    QString cutOff;           // why part of the panel or its buttons is not on base, or empty

    // base with the buttons: button hovered (an index into buttons, or -1) in state.
    QImage picture(const PanelLook& look, int hovered = -1, ButtonState state = ButtonState::Up) const;
};

// The side of the largest picture composePanel makes (a larger scene is kept whole).
constexpr int kLargestComposedSide = 4096;

// How large a picture of the scene (at 0, 0) with parts placed on it is drawn: as far right
// and down as the scene and the parts reach, at most kLargestComposedSide each way (or the
// scene's side, when larger). What lies further is cut off, and cutOff() says so. Both
// programs' previews size their pictures by it.
class ComposedExtent {
public:
    explicit ComposedExtent(QSize scene);
    // A part with its top-left corner at at; its reach is counted in wide numbers.
    void reach(QPoint at, QSize size);
    // The size to draw; at least 1 by 1.
    QSize size() const;
    // Why part of what was reached is not drawn, or empty.
    QString cutOff() const;

private:
    qint64 right_, bottom_, largest_;
};

// base holds the scene and the panel with its buttons; where these reach beyond
// kLargestComposedSide, base ends there and cutOff says so.
ComposedPanel composePanel(const PanelLook& look, const PanelTexts& texts, const QImage& scene, const QColor& fill);

// A plain band over the bottom of the scene, for when there is no panel to draw: the name and
// lines of a dialog, or the numbered choices of a decision (each row a button), in font.
ComposedPanel composePlainPanel(const PanelTexts& texts, const QImage& scene, const QFont& font);

} // namespace render
