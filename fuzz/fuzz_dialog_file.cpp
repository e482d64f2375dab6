// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the conversation file reader. Any crash, hang, leak or failed
// check is a fault; an error message is the expected outcome for damaged files. The reader's
// form without exceptions is used, so a damaged input costs no unwinding, and its message goes
// into a string kept from input to input, so it costs no allocation either. The bytes written
// back are read from a string of their own length, so that a read past their end is caught;
// they are written a second time into a kept string, for the comparison alone.
#include "core/DialogFile.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::string error;
    core::LoadedDialog loaded;
    if (!core::parseDialog(std::string_view(reinterpret_cast<const char*>(data), size), loaded, error)) {
        fuzzcheck::check(!error.empty());
        return 0;
    }
    // What was read must write and read back to the same tree.
    const std::string again = core::serializeDialog(loaded.tree);
    static std::string twice;
    core::LoadedDialog back;
    fuzzcheck::check(core::parseDialog(again, back, error));
    fuzzcheck::check(back.tree.count() == loaded.tree.count());
    core::serializeDialogInto(twice, back.tree);
    fuzzcheck::check(twice == again);
    return 0;
}
