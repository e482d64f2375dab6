// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the translation CSV reader and writer: any bytes read without a crash
// or a hang, or fail with the reader's error; what was read writes back to a file that reads
// the same.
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
        catalog = core::readTranslationCsv(bytes, "fuzz.csv");
    } catch (const core::Failure&) {
        return 0;
    }
    const core::TranslationCatalog back = core::readTranslationCsv(core::writeTranslationCsv(catalog), "written.csv");
    // The writer puts the obsolete entries last; each group keeps its order.
    std::vector<const core::TranslationEntry*> expected;
    for (int obsolete = 0; obsolete < 2; ++obsolete)
        for (const core::TranslationEntry& e : catalog.entries)
            if (e.obsolete == (obsolete == 1))
                expected.push_back(&e);
    check(back.entries.size() == expected.size());
    for (std::size_t i = 0; i < back.entries.size(); ++i) {
        check(back.entries[i].source == expected[i]->source);
        check(back.entries[i].translation == expected[i]->translation);
        check(back.entries[i].obsolete == expected[i]->obsolete);
    }
    return 0;
}
