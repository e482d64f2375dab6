// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RecentFiles.h"

#include "core/Cp1252.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <cerrno>
#include <cstdio>

namespace core {

namespace {

char foldAsciiCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A path goes into the file in Windows-1252 when that code page holds every character of it,
// and as UTF-8 otherwise, so that no path is turned into question marks.
// A line break inside a name would split the line; it becomes "?" (such a name is then
// skipped when the list is read back).
std::string fileBytesOf(const std::string& caption)
{
    std::string bytes = utf8ToCp1252(caption);
    if (cp1252ToUtf8(bytes) != caption)
        bytes = caption;
    for (char& c : bytes)
        if (c == '\r' || c == '\n')
            c = '?';
    return bytes;
}

// The path a line names: read as Windows-1252 first, then, for a line written as UTF-8
// above, as UTF-8. Empty when neither names an existing file.
std::string existingPathOf(const std::string& line)
{
    const std::string asCp1252 = cp1252ToUtf8(line);
    if (fileExists(asCp1252))
        return asCp1252;
    if (!isAscii(line)) {
        try {
            if (fileExists(line))
                return line;
        } catch (...) {
            // not a name the file system can take
        }
    }
    return {};
}

} // namespace

RecentFiles::RecentFiles() { captions_.fill(kPlaceholder); }

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            ++i;
            if (c == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

bool readFirstLines(const std::string& path, std::size_t count, std::vector<std::string>& lines, int* errorNumber)
{
    lines.clear();
    const ReadHandle file = openForReading(path, errorNumber);
    if (!file)
        return false;
    std::string line;
    bool tooLong = false;
    bool afterCr = false;  // a line ended with CR; an LF right after it belongs to that ending
    bool open = false;     // bytes of a line without its ending have been read
    const auto endLine = [&] {
        lines.push_back(tooLong ? std::string() : std::move(line));
        line.clear();
        tooLong = false;
        open = false;
    };
    char buffer[1 << 12];
    std::size_t n = 0;
    errno = 0;
    while (lines.size() < count && (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        for (std::size_t i = 0; i < n && lines.size() < count; ++i) {
            const char c = buffer[i];
            if (afterCr) {
                afterCr = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                afterCr = c == '\r';
                endLine();
            } else {
                open = true;
                if (line.size() < kLongestListLine)
                    line += c;
                else
                    tooLong = true;
            }
        }
    }
    if (lines.size() < count && std::ferror(file.get())) {
        if (errorNumber)
            *errorNumber = errno ? errno : EIO;
        lines.clear();
        return false;
    }
    if (open && lines.size() < count)
        endLine();
    return true;
}

void RecentFiles::read(const std::string& listPath)
{
    if (!fileExists(listPath))
        return;
    std::vector<std::string> lines;
    int error = 0;
    if (!readFirstLines(listPath, kCount, lines, &error))
        throw Failure("Cannot open file \"" + listPath + "\". " + systemErrorText(error));
    std::size_t fill = 0;
    for (std::size_t i = 0; i < lines.size() && i < kCount; ++i) {
        std::string path = existingPathOf(lines[i]);
        if (!path.empty())
            captions_[fill++] = std::move(path);
    }
}

bool RecentFiles::samePath(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAsciiCase(a[i]) != foldAsciiCase(b[i]))
            return false;
    return true;
}

void RecentFiles::add(const std::string& path, const std::string& listPath)
{
    bool listed = false;
    for (const std::string& caption : captions_)
        listed = listed || samePath(caption, path);
    if (!listed) {
        for (std::size_t i = kCount - 1; i > 0; --i)
            captions_[i] = captions_[i - 1];
        captions_[0] = path;
    }
    int error = 0;
    bool createFailed = false;
    std::string note;
    if (!writeFileSafely(listPath, serialize(), &error, &createFailed, &note)) {
        if (createFailed)
            throw Failure("Cannot create file \"" + listPath + "\". " + systemErrorText(error ? error : EIO));
        throw Failure(writeFailureText(listPath, error, note));
    }
}

std::string RecentFiles::serialize() const
{
    std::string out;
    for (const std::string& caption : captions_) {
        out += fileBytesOf(caption);
        out += "\r\n";
    }
    return out;
}

std::string recentMenuText(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        out += c;
        if (c == '&')
            out += '&';
    }
    return out;
}

std::string recentEntryPath(std::string_view menuText)
{
    std::string out;
    out.reserve(menuText.size());
    for (std::size_t i = 0; i < menuText.size(); ++i) {
        if (menuText[i] != '&') {
            out += menuText[i];
        } else if (i + 1 < menuText.size() && menuText[i + 1] == '&') {
            out += '&';
            ++i;
        }
    }
    return out;
}

} // namespace core
