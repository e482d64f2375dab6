// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PanelRender.h"

#include "core/PanelConfig.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace render {

// Paints pictures, glyph blocks and text straight onto a QImage the caller owns, and turns fonts
// into descriptor text and back. Glyph blocks, and pictures drawn with black left out, first go
// through a colour-keyed copy, so the sheet or picture passed in is never altered. Text is
// measured and drawn with metrics taken for the same target, so line heights and baselines agree.
// Each drawing call opens its own painter on target and closes it on return, so no other painter
// may be active on that image meanwhile.
QImage withoutColour(const QImage& picture, QRgb key)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb rgbKey = key & 0x00FFFFFFu;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == rgbKey)
                line[x] = 0;
    }
    return out;
}

QSize glyphCell(const QImage& sheet)
{
    return QSize(sheet.width() / 32, sheet.height() / 4);
}

void drawGlyphBlock(QImage& target, const QImage& sheet, const QRect& source, const QRect& dest)
{
    if (source.isEmpty() || dest.isEmpty())
        return;
    // Cutting the block out first moves it to (0, 0), so glyphs.rect() is the whole source for the
    // scaling below.
    const QImage glyphs = withoutColour(sheet.copy(source), qRgb(0, 0, 0));
    QPainter painter(&target);
    // Smooth scaling would blend glyph edges with the cleared pixels and give half-transparent
    // fringes.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(dest, glyphs, glyphs.rect());
}

void drawPicture(QImage& target, const QImage& picture, QPoint at, bool blackTransparent)
{
    QPainter painter(&target);
    if (blackTransparent) {
        painter.drawImage(at, withoutColour(picture, qRgb(0, 0, 0)));
    } else {
        // Source mode overwrites the target instead of blending, and RGB32 carries no alpha, so
        // black stays black.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, picture.convertToFormat(QImage::Format_RGB32));
    }
}

int textHeight(QImage& target, const QFont& font)
{
    return QFontMetrics(font, &target).height();
}

void drawText(QImage& target, const QFont& font, QPoint topLeft, const QString& text, const QColor& colour)
{
    QPainter painter(&target);
    painter.setFont(font);
    painter.setPen(colour);
    painter.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics metrics(font, &target);
    // Qt places text by its baseline: with topLeft.y() 10 and an ascent of 12 the baseline is at
    // 22.
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

QFont fontFromDescriptor(const QString& descriptor, const QFont& base)
{
    const auto parsed = core::parseFontDescriptor(descriptor.toStdString());
    if (!parsed)
        return base;
    // A new font: nothing of base (style name, underline, strike-out, spacing...) survives
    // but its face when the descriptor names none.
    QFont font(parsed->face.empty() ? base.family() : QString::fromStdString(parsed->face));
    // Without a size in the descriptor the base size is used; a base sized in pixels reports -1
    // and leaves the new font's default.
    if (parsed->pointSize > 0)
        font.setPointSize(parsed->pointSize);
    else if (base.pointSize() > 0)
        font.setPointSize(base.pointSize());
    font.setBold(parsed->bold);
    font.setItalic(parsed->italic);
    return font;
}

QString descriptorOf(const QFont& font)
{
    int points = font.pointSize();
    // A font sized in pixels has no point size and is converted at 96 dots per inch: 16 pixels
    // give 16 * 72 / 96 = 12 points.
    if (points <= 0)
        points = int(std::lround(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0));
    return QString::fromStdString(core::makeFontDescriptor(font.family().toStdString(), points,
                                                           font.bold(), font.italic()));
}

} // namespace render
