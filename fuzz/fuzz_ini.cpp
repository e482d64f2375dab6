// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target for the INI reader and writer: any bytes must parse without a crash or a
// hang, reads must respect the value limit, and a write must read back and change nothing
// but its own entry.
#include "FuzzCheck.h"
#include "core/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using fuzzcheck::check;

std::size_t countLines(const std::string& bytes)
{
    return core::IniDocument::fromBytes(bytes).lineCount();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const core::IniDocument doc = core::IniDocument::fromBytes(bytes);

    // Parsing keeps every byte.
    check(doc.bytes() == bytes);

    static const char* const sections[] = {"Panel", "Appearance", "decisiontextbox", "A", "Font", "\xC3\xA4"};
    static const char* const keys[] = {"Left", "overlay", "bgimage", "k", "CharacterTextboxFont", "x"};
    for (const char* section : sections)
        for (const char* key : keys) {
            if (const auto value = doc.find(section, key)) {
                // At most 2047 characters of at most four bytes.
                check(value->size() <= core::kIniValueLimit * 4);
                check(value->find_first_of("\r\n") == std::string::npos);
            }
            (void)doc.readInteger(section, key);
            (void)doc.readBool(section, key);
        }
    (void)core::parseIniInteger(bytes);

    // A write reads back and leaves every other entry as it was.
    const char* section = sections[size % 6];
    const char* key = keys[(size / 6) % 6];
    const std::string value = "v" + std::to_string(size);
    core::IniDocument changed = doc;
    changed.writeString(section, key, value);
    check(changed.find(section, key) == value);
    const core::IniDocument reread = core::IniDocument::fromBytes(changed.bytes());
    check(reread.find(section, key) == value);
    for (const char* s : sections)
        for (const char* k : keys)
            if (!(std::string(s) == section && std::string(k) == key))
                check(reread.find(s, k) == doc.find(s, k));
    // At most two lines more (a new section and its key), plus a line break for a last line.
    check(countLines(changed.bytes()) <= doc.lineCount() + 2);

    // A value Windows-1252 cannot hold is kept: the file turns UTF-8 with a byte order mark,
    // and every entry named in ASCII reads as before.
    const std::string wide = "\xD0\x96\xE6\xBC\xA2" + value;
    core::IniDocument widened = doc;
    widened.writeString(section, key, wide);
    const std::string widenedBytes = widened.bytes();
    check(widenedBytes.rfind("\xEF\xBB\xBF", 0) == 0);
    const core::IniDocument rereadWide = core::IniDocument::fromBytes(widenedBytes);
    check(rereadWide.find(section, key) == wide);
    for (const char* s : sections)
        for (const char* k : keys)
            if (!(std::string(s) == section && std::string(k) == key) && static_cast<unsigned char>(s[0]) < 0x80)
                check(rereadWide.find(s, k) == doc.find(s, k));
    return 0;
}
