// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures for the tests and benchmarks that draw the panel: plain colours, written as BMP files.
#include <QImage>
#include <QPainter>
#include <QString>

namespace testpictures {

inline QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A solid picture with a one-pixel black border.
inline QImage framed(int w, int h, QRgb colour)
{
    QImage image = solid(w, h, qRgb(0, 0, 0));
    QPainter(&image).fillRect(1, 1, w - 2, h - 2, QColor(colour));
    return image;
}

// Writes image as a BMP file at path and returns the path.
inline QString writeBmp(const QString& path, const QImage& image)
{
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace testpictures
