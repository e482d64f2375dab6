// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-file lists as the programs read them from their files: Convoria's "Recent.txt"
// (its first five lines) and Vistrel's "recent.dat" (one line). The lines read from the file
// must be the first lines of the whole text, a line too long to be a path coming back empty;
// reading the list must neither fail on a regular file nor change it.
#include "FuzzCheck.h"
#include "FuzzFile.h"

#include "core/RecentFiles.h"
#include "core/SafeFile.h"

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using fuzzcheck::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzzfile::put("Recent.txt", data, size);

    std::vector<std::string> whole = core::splitTextLines(text);
    for (std::string& line : whole)
        if (line.size() > core::kLongestListLine)
            line.clear();
    for (const std::size_t count : {std::size_t(1), std::size_t(2), core::RecentFiles::kCount}) {
        std::vector<std::string> lines;
        check(core::readFirstLines(path, count, lines));
        const std::vector<std::string> expected(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(
                                                                                  std::min(count, whole.size())));
        check(lines == expected);
    }

    core::RecentFiles list;
    list.read(path);
    for (std::size_t i = 0; i < core::RecentFiles::kCount; ++i)
        check(list.isPlaceholder(i) || core::fileExists(list.caption(i)));
    return 0;
}
