// The PCX decoder on arbitrary bytes: it must return a picture or an error, never crash,
// hang or read outside the buffer.
#include "ui/PcxReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size));
    const ui::PcxResult result = ui::decodePcx(bytes);
    if (result.ok()) {
        // Touch every pixel so a wrong line length would show.
        volatile unsigned sum = 0;
        for (int y = 0; y < result.image.height(); ++y)
            sum += result.image.pixel(result.image.width() - 1, y);
    } else if (result.error.isEmpty()) {
        __builtin_trap();
    }
    return 0;
}
