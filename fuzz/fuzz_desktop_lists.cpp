// The readers of outside text in the recent-file list and the file-type registration: the
// line splitter of "Recent.txt" and the editor of mimeapps.list.
#include "core/FreedesktopFileTypes.h"
#include "core/RecentFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
        std::abort();
    return 0;
}
