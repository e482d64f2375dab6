// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PCX pictures (ZSoft Paintbrush): uncompressed or run-length encoded, 1, 2, 4 and 8 bits per
// pixel with a palette (packed or in up to four one-bit planes), and 24/32-bit true colour in
// three or four 8-bit planes.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace ui {

struct PcxResult {
    QImage image;   // null when the bytes are no readable PCX picture
    QString error;  // why, when image is null
    bool ok() const { return !image.isNull(); }
};

// Decodes a whole PCX file held in memory. Never throws; damaged input gives an error text,
// and so does a picture beyond QImageReader::allocationLimit() ("the picture is too large").
PcxResult decodePcx(const QByteArray& bytes);

// What is wrong with a PCX file from its first 128 bytes and its size in bytes, before its
// data is read: the error text decodePcx would give for the header, or empty.
QString pcxHeaderProblem(const QByteArray& head, qint64 fileSize);

// True when the bytes begin like a PCX file (manufacturer byte 10, a known version and
// encoding).
bool looksLikePcx(const QByteArray& head);

// Loads a picture by its file name: the reader is chosen by the extension (PCX through the
// kit's own image format, JPEG, BMP, ... through Qt's). When format is given, only that format
// is accepted ("bmp" for glyph sheets and avatars). Only regular files are opened (through
// core::openForReading), so a FIFO or a device never blocks or floods the reader. On failure
// returns a null image and sets error to a message that names the file.
QImage loadPicture(const QString& path, QString* error, const QByteArray& format = {});

} // namespace ui
