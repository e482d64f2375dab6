// SPDX-License-Identifier: GPL-3.0-or-later
// A PanelConfig as the designer loads and saves it: load_config reads any file, its font
// entries are parsed as the designer parses them, and after one save a load and a save
// change nothing more (a save stores what a load gives, which a load then gives again).
#include "FuzzFile.h"

#include "core/Failure.h"
#include "core/PanelConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzzfile::put("PanelConfig.ini", data, size);
    const core::PanelConfig first = core::load_config(path);
    for (const std::string* font : {&first.playerFont, &first.entityFont, &first.characterTextBoxFont})
        if (!core::isBitmapFont(*font))
            (void)core::parseFontDescriptor(*font);
    core::save_config(first, path);
    const core::PanelConfig second = core::load_config(path);
    core::save_config(second, path);
    if (core::load_config(path) != second)
        std::abort();
    return 0;
}
