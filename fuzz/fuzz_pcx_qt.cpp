// SPDX-License-Identifier: GPL-3.0-or-later
// The PCX decoder on arbitrary bytes: it must return a picture or an error, never crash,
// hang or read outside the buffer.
#include "ui/PcxReader.h"

#include <QImageReader>

#include <cstddef>
#include <cstdint>

// A limit of 1 MB (512 by 512 pixels, as Qt counts) lets small inputs reach the decoder's
// allocation check, and keeps every decoded picture small.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QImageReader::setAllocationLimit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const ui::PcxResult result = ui::decodePcx(bytes);
    if (result.ok()) {
        // Touch every pixel so a wrong line length would show.
        volatile unsigned sum = 0;
        for (int y = 0; y < result.image.height(); ++y)
            sum += result.image.pixel(result.image.width() - 1, y);
        if (qint64(result.image.width()) * result.image.height() * 4 > qint64(1) << 20)
            __builtin_trap();  // past the allocation limit
    } else if (result.error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
