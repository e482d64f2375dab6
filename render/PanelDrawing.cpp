// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PanelDrawing.h"

#include "render/PanelRender.h"

#include <algorithm>

namespace render {

namespace {

// Works out where the parts of the panel go and draws its texts there. PanelLayout takes its
// positions from the configuration, holding them in range, and derives repeated places such as
// choices and text lines through placed. The drawing functions ask the layout for a position and
// paint into the panel image. The sample versions copy a block of cells when the font is a glyph
// sheet, and otherwise pass sample words to the functions that draw real text.
int heldWithinReach(qint64 v)
{
    return int(std::clamp<qint64>(v, -qint64(kFarthestPlace), qint64(kFarthestPlace)));
}

QPoint held(int x, int y) { return {heldWithinReach(x), heldWithinReach(y)}; }

} // namespace

QPoint placed(QPoint origin, QPoint offset, int times)
{
    // The sum and product are formed in 64 bits and then cut back: 2000000000 plus 3 times 1000000
    // is held at 2000000000 instead of overflowing an int.
    return {heldWithinReach(qint64(origin.x()) + qint64(times) * offset.x()),
            heldWithinReach(qint64(origin.y()) + qint64(times) * offset.y())};
}

PanelLayout::PanelLayout(const core::PanelConfig& c)
    : avatar(held(c.avatarLeft, c.avatarTop)),
      name(held(c.nameLeft, c.nameTop)),
      textBox(held(c.textLeft, c.textTop)),
      next(held(c.nextLeft, c.nextTop)),
      decision(held(c.decisionLeft, c.decisionTop)),
      choiceStep(held(c.decisionDistanceX, c.decisionDistanceY)),
      panelFree(held(c.panelLeft, c.panelTop)),
      onBottom(c.placeOnBottom)
{
}

QPoint PanelLayout::panelAt(const QRect& scene, QSize panel) const
{
    // QRect::bottom() is one less than top plus height, so the edge is computed here. A panel 200
    // high on a scene 600 high starts at 400, and one taller than the scene starts above it.
    if (onBottom)
        return {scene.left(), scene.top() + scene.height() - panel.height()};
    return panelFree;
}

QPoint PanelLayout::choiceText(int k, QSize button, int lineHeight) const
{
    const QPoint at = choiceButton(k);
    // For a button 30 wide and 20 high with lines of 15, the text starts 40 right of and 2 below
    // the button's corner. A line of 25 starts 2 above it.
    return placed(at, QPoint(button.width() + 10, (button.height() - lineHeight) / 2));
}

QString sampleName() { return QStringLiteral("Testname"); }

QStringList sampleLines()
{
    return {QStringLiteral("Testtext"), QStringLiteral("This is a text for testing purposes."),
            QStringLiteral("It shows three lines.")};
}

QString sampleChoice(int k)
{
    static const char* const texts[3] = {"This is the text for the first choice",
                                         "This is the text for the second choice",
                                         "This is the text for the third choice"};
    // A place outside 0 to 2 gets the first text, which keeps the index inside the array.
    return QString::fromLatin1(texts[k >= 0 && k < 3 ? k : 0]);
}

void drawSpokenText(QImage& panel, const PanelFont& font, const PanelLayout& layout, const QStringList& lines)
{
    // The height is asked for with the panel as target, so that the line spacing belongs to the
    // picture being drawn on.
    const int h = font.lineHeight(&panel);
    for (int i = 0; i < lines.size(); ++i)
        font.drawLine(panel, layout.textLine(i, h), lines[i]);
}

void drawSampleSpokenText(QImage& panel, const PanelFont& font, const PanelLayout& layout)
{
    if (font.isBitmap()) {
        const QSize cell = font.cell();
        drawGlyphBlock(panel, font.sheet(), QRect(0, cell.height(), 16 * cell.width(), 3 * cell.height()),
                       QRect(layout.textBox, QSize(16 * cell.width(), 4 * cell.height())));
        return;
    }
    drawSpokenText(panel, font, layout, sampleLines());
}

void drawName(QImage& panel, const PanelFont& font, const PanelLayout& layout, const QString& name)
{
    font.drawLine(panel, layout.name, name);
}

void drawSampleName(QImage& panel, const PanelFont& font, const PanelLayout& layout)
{
    if (font.isBitmap()) {
        const QSize cell = font.cell();
        drawGlyphBlock(panel, font.sheet(), QRect(0, 2 * cell.height(), 8 * cell.width(), cell.height()),
                       QRect(layout.name, QSize(8 * cell.width(), 2 * cell.height())));
        return;
    }
    drawName(panel, font, layout, sampleName());
}

void drawChoiceText(QImage& panel, const PanelFont& font, const PanelLayout& layout, int k, QSize button,
                    const QString& text)
{
    font.drawLine(panel, layout.choiceText(k, button, font.lineHeight(&panel)), text);
}

void drawSampleChoiceText(QImage& panel, const PanelFont& font, const PanelLayout& layout, int k, QSize button)
{
    if (font.isBitmap()) {
        const QSize cell = font.cell();
        // The cell height serves as the line height here, so the copied block is centred on the
        // button just as a drawn line would be.
        const QPoint at = layout.choiceText(k, button, cell.height());
        drawGlyphBlock(panel, font.sheet(), QRect(0, cell.height(), 16 * cell.width(), cell.height()),
                       QRect(at, QSize(16 * cell.width(), cell.height())));
        return;
    }
    drawChoiceText(panel, font, layout, k, button, sampleChoice(k));
}

void drawAvatar(QImage& panel, const QImage& avatar, const PanelLayout& layout, bool overlay)
{
    drawPicture(panel, avatar, layout.avatar, overlay);
}

} // namespace render
