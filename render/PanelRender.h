// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drawing steps of the panel previews that need a painter but no window, so they can be
// checked pixel by pixel on plain images.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace render {

// The picture as ARGB with every pixel of colour key (alpha ignored) fully transparent.
QImage withoutColour(const QImage& picture, QRgb key);

// A glyph sheet has 4 rows of 32 equal cells; a cell's size rounds down.
QSize glyphCell(const QImage& sheet);

// Copies source of the glyph sheet onto target into dest, scaled from the one rectangle to
// the other, black left out.
void drawGlyphBlock(QImage& target, const QImage& sheet, const QRect& source, const QRect& dest);

// Copies picture whole onto target with its top-left corner at at; black left out when
// blackTransparent.
void drawPicture(QImage& target, const QImage& picture, QPoint at, bool blackTransparent);

// The height of a line of text in font on target, as the panel's text layout counts it.
int textHeight(QImage& target, const QFont& font);

// Draws text in colour with its top-left corner at topLeft, on a clear background.
void drawText(QImage& target, const QFont& font, QPoint topLeft, const QString& text,
              const QColor& colour = Qt::black);

// The font a TrueType font descriptor names ("Arial#12bi"): exactly that face, size, bold and
// italic, nothing else of base; base itself when the text is none.
QFont fontFromDescriptor(const QString& descriptor, const QFont& base);
// The descriptor of a font: face, "#", points, "b" when bold, "i" when italic.
QString descriptorOf(const QFont& font);

} // namespace render
