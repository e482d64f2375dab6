// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures as the kit loads them from files (ui::loadPicture): the first input byte picks the
// file's extension and whether only BMP is accepted, as for glyph sheets and avatars; the rest
// is the file. The result is a picture or a message that names the file, never a crash.
#include "FuzzFile.h"

#include "ui/PcxReader.h"

#include <QImageReader>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QImageReader::setAllocationLimit(1);  // keeps every decoded picture small (see fuzz_pcx_qt)
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const names[] = {"picture.pcx", "picture.bmp", "picture.PCX", "picture.png",
                                        "picture.jpg", "picture.gif", "picture", "picture.tga"};
    const std::string path = fuzzfile::put(names[data[0] & 7], data + 1, size - 1);
    const bool bmpOnly = (data[0] & 8) != 0;
    QString error;
    const QImage image = ui::loadPicture(QString::fromStdString(path), &error, bmpOnly ? QByteArray("bmp") : QByteArray());
    if (image.isNull() && (error.isEmpty() || !error.contains(QStringLiteral("picture"))))
        __builtin_trap();  // a failure without a message that names the file
    if (!image.isNull() && qint64(image.width()) * image.height() * 4 > qint64(1) << 20)
        __builtin_trap();  // past the allocation limit
    return 0;
}
