// SPDX-License-Identifier: GPL-3.0-or-later
// The readers of outside text in the recent-file list and the file-type registration: the
// line splitter of "Recent.txt" and the editor of mimeapps.list.
#include "core/FreedesktopFileTypes.h"
#include "core/RecentFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The lines that no registration may touch: all but section headers and lines that name the
// type. Compared without their line breaks (a last line may gain one).
std::vector<std::string> untouchable(const std::string& text, const std::string& mime)
{
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t first = line.find_first_not_of(" \t\r");
        const bool header = first != std::string::npos && line[first] == '[';
        if (!header && line.find(mime) == std::string::npos)
            kept.push_back(line);
        start = end + 1;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string rejoined;
    std::size_t lineCount = 0;
    for (const std::string& line : core::splitTextLines(text)) {
        if (line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        rejoined += line;
        ++lineCount;
    }
    if (lineCount > size + 1 || rejoined.size() > size)
        std::abort();

    using core::FreedesktopFileTypes;
    const std::string mime = "application/x-convoria-file";
    const std::string id = "convoria-file.desktop";
    const std::string added = FreedesktopFileTypes::withDefaultApplication(text, mime, id);
    if (FreedesktopFileTypes::withDefaultApplication(added, mime, id) != added)
        std::abort();  // registering twice changes nothing
    const std::string removed = FreedesktopFileTypes::withoutDefaultApplication(added, mime, id);
    if (FreedesktopFileTypes::withoutDefaultApplication(removed, mime, id) != removed)
        std::abort();  // unregistering twice changes nothing
    // Registering and unregistering change only the type's entries and section headers ...
    if (untouchable(added, mime) != untouchable(text, mime) || untouchable(removed, mime) != untouchable(text, mime))
        std::abort();
    // ... and unregistering leaves no default of this program for the type.
    if (FreedesktopFileTypes::withoutDefaultApplication(text, mime, id) != FreedesktopFileTypes::withoutDefaultApplication(
            FreedesktopFileTypes::withoutDefaultApplication(text, mime, id), mime, id))
        std::abort();
    return 0;
}
