// SPDX-License-Identifier: GPL-3.0-or-later
// Glyph sheets as the panel reads them: a picture file (the first input byte picks .bmp or
// .pcx; the next two give the picture's length, little-endian), read the way a bitmap font
// entry is read, then used as a font on the rest of the input as text: its cell, the width
// of each line, the missing glyphs, and the lines drawn at positions inside and outside the
// target picture.
#include "FuzzCheck.h"
#include "FuzzFile.h"
#include "FuzzGui.h"

#include "render/PanelFont.h"
#include "ui/PcxReader.h"

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzgui::start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool pcx = (data[0] & 1) != 0;
    const std::size_t pictureSize = std::min<std::size_t>(size - 3, data[1] | (std::size_t(data[2]) << 8));
    const std::string path = fuzzfile::put(pcx ? "sheet.pcx" : "sheet.bmp", data + 3, pictureSize);
    QString error;
    const QImage sheet = ui::loadPicture(QString::fromStdString(path), &error, pcx ? QByteArray() : QByteArray("bmp"));
    if (sheet.isNull()) {
        fuzzcheck::check(!error.isEmpty());
        return 0;
    }
    const render::PanelFont font = render::PanelFont::glyphSheet(sheet);
    fuzzcheck::check(font.isBitmap());
    fuzzcheck::check(font.cell().width() >= 0 && font.cell().height() >= 0);
    fuzzcheck::check(font.lineHeight(nullptr) == font.cell().height());

    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 3 + pictureSize),
                                           qsizetype(size - 3 - pictureSize));
    // Exactly the characters the sheet does not hold, each once.
    const QList<uint> missing = font.missingGlyphs(text).toUcs4();
    for (const uint c : missing)
        fuzzcheck::check(!render::PanelFont::sheetHolds(c) && missing.count(c) == 1);
    for (const uint c : text.toUcs4())
        fuzzcheck::check(render::PanelFont::sheetHolds(c) || missing.contains(c));
    QImage target(160, 48, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < std::min<int>(4, lines.size()); ++i) {
        const QString& line = lines.at(i);
        fuzzcheck::check(font.width(line, &target) == int(line.toUcs4().size()) * font.cell().width());
        // Inside, across the edges, and wholly outside the target.
        for (const QPoint at : {QPoint(2, 2 + i * font.cell().height()), QPoint(-5, -3), QPoint(150, 40), QPoint(-100000, 100000)})
            font.drawLine(target, at, line);
    }
    fuzzcheck::check(target.size() == QSize(160, 48));
    return 0;
}
