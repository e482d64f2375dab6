// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A font of the conversation panel: a TrueType font with its text colour, or a glyph sheet
// (4 rows of 32 equal cells holding the characters of codes 0 to 127, row 0 empty).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QPaintDevice;

namespace render {

class PanelFont {
public:
    PanelFont() = default;
    static PanelFont trueType(const QFont& font, const QColor& colour = Qt::black);
    static PanelFont glyphSheet(const QImage& sheet);

    bool isNull() const { return kind_ == Kind::None; }
    bool isBitmap() const { return kind_ == Kind::Bitmap; }
    const QFont& font() const { return font_; }
    const QColor& colour() const { return colour_; }
    const QImage& sheet() const { return sheet_; }
    // A glyph cell: the sheet's width / 32 by its height / 4, rounded down.
    QSize cell() const { return cell_; }

    // The height of one line on the picture on (whose resolution gives a TrueType font its
    // size in pixels): the font's line height, or the cell height.
    int lineHeight(const QPaintDevice* on) const;
    // The width of one line: its advance in the TrueType font, or one cell per character.
    int width(const QString& line, const QPaintDevice* on) const;
    // Draws one line with its top-left corner at topLeft, on a clear background. A glyph
    // sheet's cells are copied one by one at their own size, black left out; a character the
    // sheet does not hold leaves its cell empty.
    void drawLine(QImage& target, QPoint topLeft, const QString& line) const;

    // Whether a glyph sheet holds a glyph for c: the codes 32 to 127.
    static bool sheetHolds(char32_t c) { return c >= 32 && c <= 127; }
    // The characters of text that the glyph sheet does not hold, each once, in their order;
    // empty for a TrueType font.
    QString missingGlyphs(const QString& text) const;

private:
    enum class Kind { None, TrueType, Bitmap };
    Kind kind_ = Kind::None;
    QFont font_;
    QColor colour_ = Qt::black;
    QImage sheet_;
    QImage keyedSheet_;  // the sheet with black left out
    QSize cell_;
};

} // namespace render
