// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the PO reader and writer: any bytes read without a crash or a hang, or
// fail with the reader's error; what was read writes back to a file that reads the same.
#include "FuzzCheck.h"
#include "core/Failure.h"
#include "core/TranslationFiles.h"

#include <cstdint>
#include <string>

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    core::TranslationCatalog catalog;
    try {
        catalog = core::readPo(bytes, "fuzz.po");
    } catch (const core::Failure&) {
        return 0;
    }
    const std::string written = core::writePo(catalog, false, "fuzz.dlg");
    const core::TranslationCatalog back = core::readPo(written, "written.po");
    check(back.entries.size() == catalog.entries.size());
    for (std::size_t i = 0; i < back.entries.size(); ++i) {
        check(back.entries[i].source == catalog.entries[i].source);
        check(back.entries[i].translation == catalog.entries[i].translation);
        check(back.entries[i].fuzzy == catalog.entries[i].fuzzy);
        check(back.entries[i].obsolete == catalog.entries[i].obsolete);
    }
    check(back.language == catalog.language);
    return 0;
}
