// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Open Recent" list of Convoria: five entries, the newest conversation file on top,
// kept between runs in "Recent.txt" (five lines, CR LF, Windows-1252).
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class RecentFiles {
public:
    static constexpr std::size_t kCount = 5;
    static constexpr const char* kPlaceholder = "empty";  // caption of an unused entry

    RecentFiles();  // every entry reads "empty"

    const std::array<std::string, kCount>& captions() const { return captions_; }
    const std::string& caption(std::size_t index) const { return captions_.at(index); }
    void setCaption(std::size_t index, std::string caption) { captions_.at(index) = std::move(caption); }
    bool isPlaceholder(std::size_t index) const { return captions_.at(index) == kPlaceholder; }

    // ReadRecent: fills the entries from the file at listPath. Without that file every entry
    // stays "empty". Of the first five lines, each that names an existing file takes the next
    // entry from the top; the others ("empty" among them) are skipped, and the entries below
    // keep "empty". The file is not rewritten. Throws Failure when the file exists but cannot
    // be read.
    void read(const std::string& listPath);

    // addToRecentMenu: a path that is not listed yet (letters a-z compared without regard to
    // case, every other character as itself) goes on top and pushes the others down, the
    // fifth dropping out; a listed path keeps its place. Either way the five captions are then
    // written to listPath, replacing the file only when complete. Throws Failure
    // ("Cannot create file ...") when it cannot be written; the entries are changed by then.
    void add(const std::string& path, const std::string& listPath);

    // The bytes of "Recent.txt" for the current captions.
    std::string serialize() const;

    // True when a and b are equal with the letters a-z and A-Z taken as the same.
    static bool samePath(std::string_view a, std::string_view b);

private:
    std::array<std::string, kCount> captions_;
};

// Lines of a text, each ended by CR, LF or the pair CR LF; a last line without an ending
// counts, an ending at the very end makes no extra empty line.
std::vector<std::string> splitTextLines(std::string_view text);

// Reads the first count lines of the regular file at path, split as splitTextLines does, and
// nothing after them, so that a long file costs no more than the lines it is read for. A line
// longer than kLongestListLine bytes names no file anywhere and comes back empty. False when the
// file cannot be opened or read (errorNumber as for readWholeFile, core/SafeFile.h).
constexpr std::size_t kLongestListLine = std::size_t(1) << 16;
bool readFirstLines(const std::string& path, std::size_t count, std::vector<std::string>& lines,
                    int* errorNumber = nullptr);

// A menu shows "&" as the mark of its access key. The entry text for a path doubles each
// "&", and the path of an entry is its text with the marks removed ("&&" stands for one "&",
// any other "&" goes), so that every path, ampersands included, comes back unchanged.
std::string recentMenuText(std::string_view path);
std::string recentEntryPath(std::string_view menuText);

} // namespace core
