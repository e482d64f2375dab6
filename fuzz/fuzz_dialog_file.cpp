// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the conversation file reader. Any crash, hang, leak or failed
// check is a fault; a Failure exception is the expected outcome for damaged files.
#include "core/DialogFile.h"
#include "core/Failure.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        core::LoadedDialog loaded = core::parseDialog(std::string_view(reinterpret_cast<const char*>(data), size));
        // What was read must write and read back to the same tree.
        const std::string again = core::serializeDialog(loaded.tree);
        core::LoadedDialog back = core::parseDialog(again);
        if (back.tree.count() != loaded.tree.count())
            std::abort();
        if (core::serializeDialog(back.tree) != again)
            std::abort();
    } catch (const core::Failure&) {
    }
    return 0;
}
