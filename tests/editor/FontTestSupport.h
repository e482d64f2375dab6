// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the font generator tests: a program folder of our own with the shipped
// character files, and DejaVu Sans as a font every Debian machine has.
#include "ui/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

namespace fonttest {

inline const char* dejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Loads DejaVu Sans once; returns its family or an empty string when it is not installed.
inline QString dejaVuFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(dejaVuPath));
        return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
    }();
    return family;
}

// DejaVu Sans in whole pixels; without antialiasing every pixel is one of the colours drawn.
inline QFont testFont(int pixelSize, bool antialias = false)
{
    QFont f(dejaVuFamily());
    f.setPixelSize(pixelSize);
    if (!antialias)
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A temporary program folder holding a copy of the shipped Fonts folder; it becomes the
// program folder for as long as it lives.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withFonts = true)
    {
        if (withFonts) {
            QDir().mkpath(dir.filePath(QStringLiteral("Fonts")));
            const QDir shipped(QStringLiteral(KIT_SOURCE_DIR "/data/Fonts"));
            for (const QString& name : shipped.entryList({QStringLiteral("*.txt")}, QDir::Files))
                QFile::copy(shipped.filePath(name), dir.filePath(QStringLiteral("Fonts/") + name));
        }
        ui::setProgramFolder(dir.path());
    }
    ~ProgramFolder() { ui::setProgramFolder(QString()); }
    QString path(const QString& relative) const { return dir.filePath(relative); }
    void write(const QString& relative, const QByteArray& bytes) const { writeBytes(path(relative), bytes); }
    void remove(const QString& relative) const { QFile::remove(path(relative)); }

    QTemporaryDir dir;
};

// The bounding box of the pixels of one colour (empty when there is none).
inline QRect boxOf(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of every pixel that is not the given colour.
inline QRect boxOfAllBut(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (colour & 0xffffff))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline int count(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return n;
}

} // namespace fonttest
