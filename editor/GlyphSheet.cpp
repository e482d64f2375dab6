// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/GlyphSheet.h"

#include "core/Cp1252.h"
#include "core/Failure.h"
#include "core/SafeFile.h"
#include "ui/ProgramFolder.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <array>
#include <cerrno>
#include <cstdio>
#include <limits>

namespace convoria {
namespace glyphs {
namespace {

// Larger canvases are refused with a message instead of risking the memory of the machine.
constexpr qint64 maxCanvasBytes = qint64(1) << 30;

[[noreturn]] void fail(const QString& text)
{
    throw core::Failure(text.toStdString());
}

// The resolution fonts are sized at: the display's, as in the window itself.
int displayDpi()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            return qMax(1, qRound(screen->logicalDotsPerInchY()));
    return 96;
}

// The font as drawn on a canvas: sized in whole pixels at the display's resolution, so that
// measuring, text and glyph contours agree whatever resolution the image itself carries.
QFont canvasFont(const QFont& font)
{
    QFont f = font;
    if (f.pixelSize() <= 0 && f.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(f.pointSizeF() * displayDpi() / 72.0)));
    return f;
}

QFontMetrics canvasMetrics(const QFont& font)
{
    return QFontMetrics(canvasFont(font));
}

// Calls draw(k, character) for every character of text, k from 1, in order.
template <typename Draw>
void forEachCharacter(const QString& text, Draw draw)
{
    const QList<uint> codes = text.toUcs4();
    qint64 k = 0;
    for (const uint code : codes) {
        ++k;
        const char32_t c = code;
        if (!draw(k, QString::fromUcs4(&c, 1)))
            break;
    }
}

// True while the glyph of a cell starting at cx can still reach into an image of width w.
bool mayReach(const GlyphSettings& s, qint64 cx, int cellWidth, const QString& character, int w)
{
    const qint64 left = cx + cellWidth / 2 - textWidth(s.font, character) / 2;
    return left - (s.outline ? s.outlineSize : 0) < w;
}

} // namespace

QString measuringFilePath() { return ui::programPath(QStringLiteral("Fonts/dummy_font.txt")); }
QString rowFilePath(int row) { return ui::programPath(QStringLiteral("Fonts/dummy_font%1.txt").arg(row)); }
QString sheetFilePath() { return ui::programPath(QStringLiteral("Fonts/temp.bmp")); }
QString previewFilePath() { return ui::programPath(QStringLiteral("prev.bmp")); }

QString readCharacterFile(const QString& path)
{
    std::string bytes;
    int error = 0;
    if (!core::readWholeFile(path.toStdString(), bytes, &error))
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(path, QString::fromStdString(core::systemErrorText(error))));
    const std::string text = core::cp1252ToUtf8(bytes);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QImage newCanvas(int width, int height, const QColor& colour)
{
    const auto tooLarge = [&] {
        return QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height);
    };
    if (width <= 0 || height <= 0)
        fail(QStringLiteral("Cannot create an image of %1 x %2 pixels").arg(width).arg(height));
    if (qint64(width) * qint64(height) * 4 > maxCanvasBytes)
        fail(tooLarge());
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        fail(tooLarge());
    const int dotsPerMeter = qRound(displayDpi() / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(colour);
    return image;
}

int textWidth(const QFont& font, const QString& character)
{
    return canvasMetrics(font).horizontalAdvance(character);
}

int textHeight(const QFont& font)
{
    return canvasMetrics(font).height();
}

namespace {

// The different characters of the measuring file. Its bytes are Windows-1252 characters, so
// there are at most 256 of them however long the file is: the file is read in pieces, each
// character is kept once, and the reading stops at the first character when that is all the
// caller needs. The file's errors are those of readCharacterFile.
QString measuringCharacters(bool firstOnly)
{
    const QString path = measuringFilePath();
    int error = 0;
    const core::ReadHandle file = core::openForReading(path.toStdString(), &error);
    const auto cannotOpen = [&](int number) {
        fail(QStringLiteral("Cannot open file \"%1\". %2").arg(path, QString::fromStdString(core::systemErrorText(number))));
    };
    if (!file)
        cannotOpen(error);
    std::array<bool, 256> seen{};
    bool any = false;
    char buffer[1 << 16];
    std::size_t n = 0;
    errno = 0;
    while (!(firstOnly && any) && (n = std::fread(buffer, 1, firstOnly ? 1 : sizeof buffer, file.get())) > 0) {
        for (std::size_t i = 0; i < n; ++i)
            seen[static_cast<unsigned char>(buffer[i])] = true;
        any = true;
    }
    if (std::ferror(file.get()))
        cannotOpen(errno ? errno : EIO);
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        if (seen[std::size_t(c)])
            bytes += static_cast<char>(c);
    const std::string text = core::cp1252ToUtf8(bytes);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

int maxwidth(const GlyphSettings& settings)
{
    const QString set = measuringCharacters(false);
    const QFontMetrics fm = canvasMetrics(settings.font);
    int widest = 0;
    for (const QChar c : set)
        widest = qMax(widest, fm.horizontalAdvance(QString(c)));
    return widest + settings.spaceX;
}

int maxheight(const GlyphSettings& settings)
{
    const QString set = measuringCharacters(true);
    const QFontMetrics fm = canvasMetrics(settings.font);
    // Every character of one font has the same text height, the line height.
    const int tallest = set.isEmpty() ? 0 : fm.height();
    return tallest + settings.spaceY;
}

bool hasOutlines(const QFont& font)
{
    const QFontInfo info(font);
    return QFontDatabase::isSmoothlyScalable(info.family(), info.styleName());
}

void DrawOutlinedText(QPainter& canvas, int x, int y, const QString& text, const QColor& fill,
                      const QColor& outline, int outlineWidth)
{
    canvas.setBrush(QBrush(fill, Qt::SolidPattern));
    canvas.setPen(QPen(QBrush(outline), outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QFont font = canvasFont(canvas.font());
    if (!hasOutlines(font))
        return;  // a raster font has no contours: nothing to fill or stroke
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addText(QPointF(x, y + QFontMetrics(font).ascent()), font, text);
    canvas.fillPath(path, canvas.brush());
    canvas.strokePath(path, canvas.pen());
}

void drawGlyph(QPainter& canvas, const GlyphSettings& settings, const QString& character,
               int cellWidth, int cx, int y)
{
    const QFont font = canvasFont(settings.font);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(character);
    const int x = glyphLeft(cx, cellWidth, w);
    const int baseline = fm.ascent();
    canvas.setFont(font);

    bool transparent = false;
    if (settings.shadow) {
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(settings.shadowColor);
        canvas.drawText(x + settings.shadowSize, y + settings.shadowSize + baseline, character);
        canvas.setPen(settings.foreground);
        transparent = true;
    }
    if (settings.outline) {
        DrawOutlinedText(canvas, x, y, character, settings.foreground, settings.outlineColor,
                         settings.outlineSize);
    } else {
        if (!transparent)
            canvas.fillRect(x, y, w, fm.height(), settings.background);
        canvas.setPen(settings.foreground);
        canvas.drawText(x, y + baseline, character);
    }
}

GlyphRendering renderSheet(const GlyphSettings& settings)
{
    GlyphRendering out;
    out.cellHeight = maxheight(settings);
    out.cellWidth = maxwidth(settings);
    const qint64 width = 32 * qint64(out.cellWidth);
    const qint64 height = 4 * qint64(out.cellHeight);
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        fail(QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(width).arg(height));
    QImage image = newCanvas(int(width), int(height), settings.background);
    {
        QPainter canvas(&image);
        for (int r = 1; r <= 3; ++r) {
            const QString row = readCharacterFile(rowFilePath(r));
            forEachCharacter(row, [&](qint64 k, const QString& c) {
                const qint64 cx = (k - 1) * out.cellWidth;
                if (!mayReach(settings, cx, out.cellWidth, c, image.width()))
                    return cx < image.width();  // a wider glyph further on cannot start left of here
                drawGlyph(canvas, settings, c, out.cellWidth, int(cx), r * out.cellHeight);
                return true;
            });
        }
    }
    out.image = image;
    return out;
}

GlyphRendering renderPreview(const GlyphSettings& settings, const QString& text, QSize size)
{
    GlyphRendering out;
    out.cellHeight = maxheight(settings);
    out.cellWidth = maxwidth(settings);
    QImage image = newCanvas(size.width(), size.height(), settings.background);
    {
        QPainter canvas(&image);
        const int y = (image.height() - out.cellHeight) / 2;
        forEachCharacter(text, [&](qint64 k, const QString& c) {
            const qint64 cx = (k - 1) * out.cellWidth;
            if (!mayReach(settings, cx, out.cellWidth, c, image.width()))
                return cx < image.width();
            drawGlyph(canvas, settings, c, out.cellWidth, int(cx), y);
            return true;
        });
    }
    out.image = image;
    return out;
}

void writeBmp(const QImage& image, const QString& path)
{
    // The kit's own writer: it fails where creating the file would fail, with the system's
    // reason, and never leaves a half-written picture behind.
    const std::string target = path.toStdString();
    core::SafeFileWriter file;
    if (!file.open(target))
        fail(QStringLiteral("Cannot create file \"%1\". %2")
                 .arg(path, QString::fromStdString(core::systemErrorText(file.errorNumber()))));
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        fail(QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(image.width()).arg(image.height()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!rgb.save(&buffer, "BMP"))
        fail(QStringLiteral("Not enough memory for an image of %1 x %2 pixels").arg(image.width()).arg(image.height()));
    if (!file.write(bytes.constData(), std::size_t(bytes.size())) || !file.commit())
        fail(QStringLiteral("Cannot write to file \"%1\". %2%3")
                 .arg(path, QString::fromStdString(core::systemErrorText(file.errorNumber())),
                      file.note().empty() ? QString() : QStringLiteral(". ") + QString::fromStdString(file.note())));
}

QString fontDefinitionLine(const QString& fontName, int cellWidth, int cellHeight)
{
    return fontName + QStringLiteral(" <My_Font_Name.bmp>, ") + QString::number(cellWidth) +
           QStringLiteral(", ") + QString::number(cellHeight) + QLatin1Char(';');
}

} // namespace glyphs
} // namespace convoria
