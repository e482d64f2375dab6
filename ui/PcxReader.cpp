// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PcxReader.h"

#include "core/Failure.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace ui {
namespace {

constexpr int kHeaderSize = 128;
// A 65536-by-65536 picture would need 16 GiB; keep to what a panel designer can show.
constexpr qint64 kMaxPixels = qint64(16384) * 16384;

quint16 word(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }

PcxResult failure(const QString& text) { return PcxResult{QImage(), text}; }

enum class Kind { Indexed, Planar, TrueColor };

// What the header says, checked against itself and against the size of the file.
struct Layout {
    bool rle = false;
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    Kind kind = Kind::Indexed;
    qint64 lineBytes = 0;   // one scan line of every plane
    qint64 totalBytes = 0;  // every scan line, unpacked
    QImage::Format format = QImage::Format_Indexed8;
};

// The header of a file of fileSize bytes (the header included); an error text when the
// picture cannot or may not be decoded. Nothing large is allocated here.
QString readLayout(const uchar* h, qint64 fileSize, Layout& out)
{
    out.rle = h[2] == 1;
    out.bitsPerPixel = h[3];
    const int xMin = word(h + 4), yMin = word(h + 6), xMax = word(h + 8), yMax = word(h + 10);
    out.planes = h[65];
    out.bytesPerLine = word(h + 66);

    if (xMax < xMin || yMax < yMin)
        return QStringLiteral("the picture has an invalid size");
    out.width = xMax - xMin + 1;
    out.height = yMax - yMin + 1;
    if (qint64(out.width) * out.height > kMaxPixels)
        return QStringLiteral("the picture is too large (%1 by %2)").arg(out.width).arg(out.height);

    const int bits = out.bitsPerPixel;
    const int planes = out.planes;
    if (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8))
        out.kind = Kind::Indexed;
    else if (bits == 1 && planes >= 2 && planes <= 4)
        out.kind = Kind::Planar;
    else if (bits == 8 && (planes == 3 || planes == 4))
        out.kind = Kind::TrueColor;
    else
        return QStringLiteral("%1 bits per pixel in %2 planes is not a supported PCX layout").arg(bits).arg(planes);
    out.format = out.kind != Kind::TrueColor ? QImage::Format_Indexed8
                                             : (planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    const qint64 neededBytesPerLine = (qint64(out.width) * bits + 7) / 8;
    if (out.bytesPerLine < neededBytesPerLine)
        return QStringLiteral("the line length %1 is too short for %2 pixels").arg(out.bytesPerLine).arg(out.width);

    out.lineBytes = qint64(out.bytesPerLine) * planes;
    out.totalBytes = out.lineBytes * out.height;

    // Run-length data expands at most 63 bytes per two; a file far too short for the size it
    // claims is damaged, and is rejected before anything large is allocated.
    const qint64 dataSize = fileSize - kHeaderSize;
    if ((!out.rle && dataSize < out.totalBytes) || (out.rle && dataSize * 63 / 2 + 63 < out.totalBytes))
        return QStringLiteral("the picture data is truncated");

    // Qt's own readers refuse a picture whose pixels would pass QImageReader's allocation
    // limit, counting four bytes a pixel whatever the format; so does this one, and it holds
    // the unpacked lines and the file's bytes to the same limit, so that no picture file can
    // take more memory than a few times that.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixelBytes = qint64(out.width) * out.height * 4;
    if (limit > 0 && (pixelBytes > limit || out.totalBytes > limit || fileSize > limit))
        return QStringLiteral("the picture is too large (%1 by %2 pixels; pictures are limited to %3 MB)")
            .arg(out.width)
            .arg(out.height)
            .arg(QImageReader::allocationLimit());
    return {};
}

} // namespace

bool looksLikePcx(const QByteArray& head)
{
    if (head.size() < 4)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const bool knownVersion = h[1] == 0 || h[1] == 2 || h[1] == 3 || h[1] == 4 || h[1] == 5;
    return h[0] == 0x0A && knownVersion && (h[2] == 0 || h[2] == 1);
}

QString pcxHeaderProblem(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < kHeaderSize || fileSize < kHeaderSize)
        return QStringLiteral("the file is too short for a PCX header");
    if (!looksLikePcx(head))
        return QStringLiteral("the file is not a PCX picture");
    Layout layout;
    return readLayout(reinterpret_cast<const uchar*>(head.constData()), fileSize, layout);
}

PcxResult decodePcx(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderSize)
        return failure(QStringLiteral("the file is too short for a PCX header"));
    if (!looksLikePcx(bytes))
        return failure(QStringLiteral("the file is not a PCX picture"));

    const auto* h = reinterpret_cast<const uchar*>(bytes.constData());
    Layout layout;
    const QString problem = readLayout(h, bytes.size(), layout);
    if (!problem.isEmpty())
        return failure(problem);
    const bool rle = layout.rle;
    const int bitsPerPixel = layout.bitsPerPixel;
    const int planes = layout.planes;
    const int bytesPerLine = layout.bytesPerLine;
    const int width = layout.width;
    const int height = layout.height;
    const Kind kind = layout.kind;
    const qint64 lineBytes = layout.lineBytes;
    const qint64 totalBytes = layout.totalBytes;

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
    if (!QImageIOHandler::allocateImage(QSize(width, height), layout.format, &image))
        return failure(QStringLiteral("not enough memory for the picture"));
    if (kind == Kind::TrueColor) {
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
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return QImage();
    };
    int openError = 0;
    core::ReadHandle handle = core::openForReading(path.toStdString(), &openError);
    if (!handle) {
        if (openError == ENOENT || openError == ENOTDIR)
            return fail(QStringLiteral("Cannot read the picture \"%1\": the file does not exist").arg(shown));
        return fail(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(shown, QString::fromStdString(core::systemErrorText(openError))));
    }
    QFile file;
    if (!file.open(handle.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return fail(QStringLiteral("Cannot open file \"%1\". %2").arg(shown, file.errorString()));
    handle.release();

    // A file opened by its handle has no name for Qt, so the reader of the extension is tried
    // here, as Qt does for a named file: when it cannot read the file, the content decides.
    QByteArray chosen = format;
    if (format.isEmpty()) {
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        if (!suffix.isEmpty()) {
            QImageReader byExtension(&file, suffix);
            byExtension.setAutoDetectImageFormat(false);
            if (byExtension.canRead())
                chosen = suffix;
            file.seek(0);
        }
    }
    QImageReader reader(&file, chosen);
    if (!format.isEmpty())
        reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        QString reason = reader.errorString();
        if (reader.format() == "pcx" || (format.isEmpty() && path.endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive))) {
            // Qt's reader only says that the data was bad; the decoder knows why.
            if (file.seek(0)) {
                const QByteArray head = file.read(128);
                reason = pcxHeaderProblem(head, file.size());
                if (reason.isEmpty())
                    reason = decodePcx(head + file.readAll()).error;
            }
        }
        if (reason.isEmpty())
            reason = QStringLiteral("the picture cannot be read");
        return fail(QStringLiteral("Cannot read the picture \"%1\": %2").arg(shown, reason));
    }
    return image;
}

} // namespace ui
