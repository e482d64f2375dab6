// SPDX-License-Identifier: GPL-3.0-or-later
// The INI layer through the file system: IniDocument::readFile reads the file's bytes as they
// stand, a write and saveTo store them, and the file read back holds exactly what was saved.
// The first byte picks the entry that is written.
#include "FuzzCheck.h"
#include "FuzzFile.h"

#include "core/Failure.h"
#include "core/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const sections[] = {"Panel", "Appearance", "Main", "\xC3\xA4"};
    static const char* const keys[] = {"Left", "bgimage", "Starton", "\xCE\xB1"};
    const char* section = sections[data[0] & 3];
    const char* key = keys[(data[0] >> 2) & 3];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string path = fuzzfile::put("panel.ini", data + 1, size - 1);

    core::IniDocument doc = core::IniDocument::readFile(path);
    check(doc.bytes() == bytes);
    const core::IniDocument same = core::IniDocument::fromBytes(bytes);
    check(doc.lineCount() == same.lineCount());
    check(doc.find(section, key) == same.find(section, key));

    const std::string value = "v" + std::to_string(size) + ((data[0] & 0x40) ? "\xE6\xBC\xA2" : "");
    doc.writeString(section, key, value);
    doc.saveTo(path);
    const core::IniDocument back = core::IniDocument::readFile(path);
    check(back.bytes() == doc.bytes());
    check(back.find(section, key) == value);
    check(back.lineCount() == doc.lineCount());
    return 0;
}
