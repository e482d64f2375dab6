// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Glyph sheets for the engine's bitmap fonts: 32 columns by 4 rows of equal character
// cells, row 0 empty, rows 1 to 3 filled from the character files in the program folder's
// Fonts folder. Everything here needs a painter but no window, so it runs offscreen.
//
// Every function that reads or writes a file throws core::Failure when the file cannot be
// opened, read or created, and when an image is too large to be allocated.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

class QPainter;

namespace convoria {

// The settings of one rendering, read from the font generator's controls.
struct GlyphSettings {
    QFont font;                          // face, size and style of every glyph
    QColor foreground = Qt::white;       // glyph colour, fill of outlined glyphs
    QColor background = Qt::black;       // colour of the whole image
    bool shadow = false;
    QColor shadowColor = Qt::black;
    int shadowSize = 1;                  // offset to the right and downwards, in pixels
    bool outline = false;
    QColor outlineColor = Qt::red;
    int outlineSize = 1;                 // width of the contour line, in pixels
    int spaceX = 2;                      // added to the widest character: cell width
    int spaceY = 2;                      // added to the line height: cell height
};

// A finished image with the cell it was laid out with.
struct GlyphRendering {
    QImage image;
    int cellWidth = 0;
    int cellHeight = 0;
};

namespace glyphs {

// The files in the program folder, as native paths.
QString measuringFilePath();        // Fonts/dummy_font.txt
QString rowFilePath(int row);       // Fonts/dummy_font1.txt .. dummy_font3.txt
QString sheetFilePath();            // Fonts/temp.bmp
QString previewFilePath();          // prev.bmp

// Size of the preview image in the font generator window.
constexpr int previewWidth = 449;
constexpr int previewHeight = 73;

// A character file read whole: every byte is one character (Windows-1252), line breaks
// included.
QString readCharacterFile(const QString& path);

// A new image of the given size filled with colour, with the resolution that text is
// measured and drawn at. Throws core::Failure when it cannot be allocated.
QImage newCanvas(int width, int height, const QColor& colour);

// The advance width of one character and the line height of the font, as drawn on canvases
// made by newCanvas.
int textWidth(const QFont& font, const QString& character);
int textHeight(const QFont& font);

// The cell: the widest (tallest) character of the measuring set plus the character space.
// Each call reads the measuring file anew, in pieces, measuring each different character once;
// maxheight reads no further than the first character.
int maxwidth(const GlyphSettings& settings);
int maxheight(const GlyphSettings& settings);

// Whether the font that `font` resolves to has glyph contours (a scalable font).
bool hasOutlines(const QFont& font);

// Draws text with its top-left corner at (x, y) as glyph contours filled in the fill colour
// (alternate fill rule) and stroked with a pen of the outline colour and width. A font
// without contours draws nothing. Leaves the painter's brush solid in the fill colour and
// its pen in the outline colour and width.
void DrawOutlinedText(QPainter& canvas, int x, int y, const QString& text, const QColor& fill,
                      const QColor& outline, int outlineWidth);

// The left edge of a character of text width w centred in a cell of cellWidth whose left
// edge is cx.
inline int glyphLeft(int cx, int cellWidth, int w) { return cx + cellWidth / 2 - w / 2; }

// Draws one character centred in the cell whose left edge is cx, text top at y: shadow,
// then outlined glyph or plain glyph. A plain glyph without shadow is drawn over an opaque
// box in the background colour (advance width by line height).
void drawGlyph(QPainter& canvas, const GlyphSettings& settings, const QString& character,
               int cellWidth, int cx, int y);

// The glyph sheet: 32 x cell width by 4 x cell height, row r (1..3) from its row file.
// Characters beyond the 32nd of a row are clipped.
GlyphRendering renderSheet(const GlyphSettings& settings);

// The preview image: the characters of text in cells side by side, vertically centred.
GlyphRendering renderPreview(const GlyphSettings& settings, const QString& text,
                             QSize size = QSize(previewWidth, previewHeight));

// Writes an uncompressed 24-bit BMP, replacing path only when the whole file was written.
void writeBmp(const QImage& image, const QString& path);

// "<name> <My_Font_Name.bmp>, <width>, <height>;"
QString fontDefinitionLine(const QString& fontName, int cellWidth, int cellHeight);

} // namespace glyphs
} // namespace convoria
