// SPDX-License-Identifier: GPL-3.0-or-later
// The conversation file reader on a file: the first byte chooses a small read buffer, so that
// the reader refills it many times per file. Whatever it reads must be what the reader of the
// same bytes in memory reads; a Failure must be the same failure.
#include "FuzzFile.h"

#include "core/DialogFile.h"
#include "core/Failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string outcome(const core::LoadedDialog& loaded)
{
    return std::to_string(loaded.hasNodeBlock) + " " + std::to_string(loaded.size.width) + " " +
           std::to_string(loaded.size.height) + " " + core::serializeDialog(loaded.tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t bufferSize = 1 + data[0] % 64;
    const std::string path = fuzzfile::put("conversation.dlg", data + 1, size - 1);
    std::string fromFile, fromMemory;
    try {
        fromFile = outcome(core::readDialogFile(path, bufferSize));
    } catch (const core::Failure& failure) {
        fromFile = std::string("failure: ") + failure.what();
    }
    try {
        fromMemory = outcome(core::parseDialog(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)));
    } catch (const core::Failure& failure) {
        fromMemory = std::string("failure: ") + failure.what();
    }
    if (fromFile != fromMemory)
        std::abort();
    return 0;
}
