#include "ui/PcxReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>
#include <vector>

namespace ui {
namespace {

constexpr int kHeaderSize = 128;
// A 65536-by-65536 picture would need 16 GiB; keep to what a panel designer can show.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

quint16 word(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }

PcxResult failure(const QString& text) { return PcxResult{QImage(), text}; }

} // namespace

bool looksLikePcx(const QByteArray& head)
{
    if (head.size() < 4)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const bool knownVersion = h[1] == 0 || h[1] == 2 || h[1] == 3 || h[1] == 4 || h[1] == 5;
    return h[0] == 0x0A && knownVersion && (h[2] == 0 || h[2] == 1);
}

PcxResult decodePcx(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderSize)
        return failure(QStringLiteral("the file is too short for a PCX header"));
    if (!looksLikePcx(bytes))
        return failure(QStringLiteral("the file is not a PCX picture"));

    const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
    const bool rle = h[2] == 1;
    const int bitsPerPixel = h[3];
    const int xMin = word(h + 4), yMin = word(h + 6), xMax = word(h + 8), yMax = word(h + 10);
    const int planes = h[65];
    const int bytesPerLine = word(h + 66);

    if (xMax < xMin || yMax < yMin)
        return failure(QStringLiteral("the picture has an invalid size"));
    const int width = xMax - xMin + 1;
    const int height = yMax - yMin + 1;
    if (qint64(width) * height > kMaxPixels)
        return failure(QStringLiteral("the picture is too large (%1 by %2)").arg(width).arg(height));

    enum class Kind { Indexed, Planar, TrueColor } kind;
    if (planes == 1 && (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8))
        kind = Kind::Indexed;
    else if (bitsPerPixel == 1 && planes >= 2 && planes <= 4)
        kind = Kind::Planar;
    else if (bitsPerPixel == 8 && (planes == 3 || planes == 4))
        kind = Kind::TrueColor;
    else
        return failure(QStringLiteral("%1 bits per pixel in %2 planes is not a supported PCX layout")
                           .arg(bitsPerPixel).arg(planes));

    const qint64 neededBytesPerLine = (qint64(width) * bitsPerPixel + 7) / 8;
    if (bytesPerLine < neededBytesPerLine)
        return failure(QStringLiteral("the line length %1 is too short for %2 pixels")
                           .arg(bytesPerLine).arg(width));

    const qint64 lineBytes = qint64(bytesPerLine) * planes;
    const qint64 totalBytes = lineBytes * height;
    const qint64 dataSize = bytes.size() - kHeaderSize;
    // Run-length data expands at most 63 bytes per two; a file far too short for the size it
    // claims is damaged, and is rejected before anything large is allocated.
    if ((!rle && dataSize < totalBytes) || (rle && dataSize * 63 / 2 + 63 < totalBytes))
        return failure(QStringLiteral("the picture data is truncated"));

    // Unpack every scan line into one buffer.
    std::vector<uchar> raw(static_cast<std::size_t>(totalBytes));
    const uchar* src = h + kHeaderSize;
    const uchar* const end = reinterpret_cast<const uchar*>(bytes.constData()) + bytes.size();
    if (!rle) {
        std::copy(src, src + totalBytes, raw.begin());
        src += totalBytes;
    } else {
        qint64 out = 0;
        while (out < totalBytes) {
            if (src >= end)
                return failure(QStringLiteral("the picture data is truncated"));
            uchar b = *src++;
            if ((b & 0xC0) == 0xC0) {
                const int count = b & 0x3F;
                if (src >= end)
                    return failure(QStringLiteral("the picture data is truncated"));
                const uchar value = *src++;
                // A run may reach past the last line; the surplus is dropped.
                const qint64 n = std::min<qint64>(count, totalBytes - out);
                std::fill_n(raw.begin() + out, n, value);
                out += n;
            } else {
                raw[static_cast<std::size_t>(out++)] = b;
            }
        }
    }

    QImage image;
    if (kind == Kind::TrueColor) {
        image = QImage(width, height, planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            return failure(QStringLiteral("not enough memory for the picture"));
        for (int y = 0; y < height; ++y) {
            const uchar* line = raw.data() + y * lineBytes;
            auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const int a = planes == 4 ? line[3 * bytesPerLine + x] : 255;
                dst[x] = qRgba(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x], a);
            }
        }
        return PcxResult{image, {}};
    }

    image = QImage(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return failure(QStringLiteral("not enough memory for the picture"));

    const int colourBits = kind == Kind::Planar ? planes : bitsPerPixel;
    const int colourCount = 1 << colourBits;
    QVector<QRgb> palette(colourCount);
    const uchar* headerPalette = h + 16;
    if (colourBits == 8) {
        // 256 colours follow the picture data behind the marker byte 12; without them the
        // picture is taken as grey levels.
        const qint64 paletteAt = bytes.size() - 769;
        if (paletteAt >= kHeaderSize && h[paletteAt] == 0x0C) {
            const uchar* p = h + paletteAt + 1;
            for (int i = 0; i < 256; ++i)
                palette[i] = qRgb(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = qRgb(i, i, i);
        }
    } else if (colourBits == 1) {
        // Two colours from the header; writers that leave it empty mean black and white.
        bool empty = true;
        for (int i = 0; i < 6; ++i)
            empty = empty && headerPalette[i] == 0;
        palette[0] = empty ? qRgb(0, 0, 0) : qRgb(headerPalette[0], headerPalette[1], headerPalette[2]);
        palette[1] = empty ? qRgb(255, 255, 255) : qRgb(headerPalette[3], headerPalette[4], headerPalette[5]);
    } else {
        for (int i = 0; i < colourCount; ++i)
            palette[i] = qRgb(headerPalette[3 * i], headerPalette[3 * i + 1], headerPalette[3 * i + 2]);
    }
    image.setColorTable(palette);

    for (int y = 0; y < height; ++y) {
        const uchar* line = raw.data() + y * lineBytes;
        uchar* dst = image.scanLine(y);
        if (kind == Kind::Planar) {
            for (int x = 0; x < width; ++x) {
                int index = 0;
                for (int p = 0; p < planes; ++p) {
                    const int bit = (line[p * bytesPerLine + (x >> 3)] >> (7 - (x & 7))) & 1;
                    index |= bit << p;
                }
                dst[x] = uchar(index);
            }
        } else if (bitsPerPixel == 8) {
            std::copy(line, line + width, dst);
        } else {
            const int perByte = 8 / bitsPerPixel;
            const int mask = (1 << bitsPerPixel) - 1;
            for (int x = 0; x < width; ++x) {
                const int shift = 8 - bitsPerPixel * (x % perByte + 1);
                dst[x] = uchar((line[x / perByte] >> shift) & mask);
            }
        }
    }
    return PcxResult{image, {}};
}

QImage loadPicture(const QString& path, QString* error, const QByteArray& format)
{
    const QString shown = QDir::toNativeSeparators(path);
    QImageReader reader(path, format);
    if (!format.isEmpty())
        reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull() && error) {
        QString reason = reader.errorString();
        QFile file(path);
        if (!QFileInfo(path).isFile()) {
            reason = QStringLiteral("the file does not exist");
        } else if (reader.format() == "pcx" || (format.isEmpty() && path.endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive))) {
            // Qt's reader only says that the data was bad; the decoder knows why.
            if (file.open(QIODevice::ReadOnly))
                reason = decodePcx(file.readAll()).error;
        }
        if (reason.isEmpty())
            reason = QStringLiteral("the picture cannot be read");
        *error = QStringLiteral("Cannot read the picture \"%1\": %2").arg(shown, reason);
    }
    return image;
}

} // namespace ui
