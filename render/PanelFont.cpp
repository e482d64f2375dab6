// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PanelFont.h"

#include "render/PanelRender.h"

#include <QFontMetrics>
#include <QPainter>

namespace render {

// Builds a panel font of one of two kinds and measures and draws single lines with it. The two
// factories fix the kind, and the measuring and drawing methods branch on it; a
// default-constructed font measures 0, draws nothing and reports no missing glyphs. For a glyph
// sheet, width and drawing both step one cell per code point, so the measured width matches what
// is drawn.
PanelFont PanelFont::trueType(const QFont& font, const QColor& colour)
{
    PanelFont f;
    f.kind_ = Kind::TrueType;
    f.font_ = font;
    f.colour_ = colour;
    return f;
}

PanelFont PanelFont::glyphSheet(const QImage& sheet)
{
    PanelFont f;
    f.kind_ = Kind::Bitmap;
    f.sheet_ = sheet;
    f.cell_ = glyphCell(sheet);
    f.keyedSheet_ = withoutColour(sheet, qRgb(0, 0, 0));
    return f;
}

int PanelFont::lineHeight(const QPaintDevice* on) const
{
    switch (kind_) {
    case Kind::TrueType:
        return on ? QFontMetrics(font_, on).height() : QFontMetrics(font_).height();
    case Kind::Bitmap:
        return cell_.height();
    case Kind::None:
        break;
    }
    return 0;
}

int PanelFont::width(const QString& line, const QPaintDevice* on) const
{
    switch (kind_) {
    case Kind::TrueType:
        return on ? QFontMetrics(font_, on).horizontalAdvance(line) : QFontMetrics(font_).horizontalAdvance(line);
    case Kind::Bitmap:
        // Counting code points rather than QChars gives a character stored as a surrogate pair one
        // cell, as drawLine does.
        return int(line.toUcs4().size()) * cell_.width();
    case Kind::None:
        break;
    }
    return 0;
}

void PanelFont::drawLine(QImage& target, QPoint topLeft, const QString& line) const
{
    if (kind_ == Kind::TrueType) {
        drawText(target, font_, topLeft, line, colour_);
        return;
    }
    if (kind_ != Kind::Bitmap || cell_.isEmpty())
        return;
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    int x = topLeft.x();
    for (const char32_t c : line.toUcs4()) {
        // Code 65 is copied from column 1 (65 % 32) of row 2 (65 / 32). Other codes draw nothing
        // but still advance x.
        if (sheetHolds(c))
            painter.drawImage(QRect(QPoint(x, topLeft.y()), cell_), keyedSheet_,
                              QRect(QPoint(int(c % 32) * cell_.width(), int(c / 32) * cell_.height()), cell_));
        x += cell_.width();
    }
}

QString PanelFont::missingGlyphs(const QString& text) const
{
    if (kind_ != Kind::Bitmap)
        return {};
    QList<char32_t> missing;
    for (const char32_t c : text.toUcs4())
        if (!sheetHolds(c) && !missing.contains(c))
            missing.push_back(c);
    return QString::fromUcs4(missing.constData(), missing.size());
}

} // namespace render
