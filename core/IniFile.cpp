// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/IniFile.h"

#include "core/Cp1252.h"
#include "core/Failure.h"
#include "core/SafeFile.h"

#include <cerrno>
#include <limits>
#include <stdexcept>

namespace core {
namespace {

// Reads and edits INI text while keeping its bytes as they are outside the lines it changes. A
// document holds the whole text plus entries_, the ascending byte offsets of its section and key
// lines; viewLine() parses such a line again whenever a lookup needs it. Loading strips a UTF-8
// byte order mark, which selects the encoding, and then builds the index. Writing edits the text
// in place and shifts the offsets behind the edit, so text and index must change together. IniFile
// loads the file anew for each call, and saves it after each write.
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kNewLine = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Returns a view into s, not a copy, so it lasts only as long as the text behind it. Text made
// only of blanks gives an empty view.
std::string_view trim(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Case folding of Windows-1252 letters (ASCII, the Latin-1 range and the few letters
// between 0x80 and 0x9F). In a UTF-8 file only ASCII letters fold.
unsigned char fold(unsigned char c, bool utf8)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 32);
    if (utf8)
        return c;
    // In these ranges the small letter lies 32 above the capital, as 0xC4 to 0xE4. 0xD7 is the
    // multiplication sign, which has no case, and stays as it is.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
    }
}

bool sameName(std::string_view a, std::string_view b, bool utf8)
{
    // Folding maps one byte to one byte, so names of different length cannot match and comparing
    // by position is enough.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i]), utf8) != fold(static_cast<unsigned char>(b[i]), utf8))
            return false;
    return true;
}

bool hasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// The first limit characters of value (bytes, or code points in a UTF-8 file).
std::string_view truncated(std::string_view value, bool utf8)
{
    if (!utf8)
        return value.size() > kIniValueLimit ? value.substr(0, kIniValueLimit) : value;
    // A character is a byte that does not continue one, or a fourth continuation byte in a
    // row (malformed text still counts at most four bytes a character).
    std::size_t count = 0;
    int continuation = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool continues = (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80;
        // Up to three continuation bytes join the character before them. At the very start of the
        // value there is none to join, so the byte counts as a character itself.
        if (continues && continuation < 3 && i > 0) {
            ++continuation;
            continue;
        }
        continuation = 0;
        // The check comes when the next character starts, so the cut falls in front of it and the
        // last one kept still has its continuation bytes.
        if (count == kIniValueLimit)
            return value.substr(0, i);
        ++count;
    }
    return value;
}

// Tests by a round trip: a character that Windows-1252 lacks does not come back as it was, and the
// texts differ.
bool fitsCp1252(std::string_view utf8) { return cp1252ToUtf8(utf8ToCp1252(utf8)) == utf8; }

[[noreturn]] void throwWriteFailure(const std::string& path, int error, const std::string& note)
{
    // An error of 0 would put a success text into the message, so it is reported as an I/O error
    // instead.
    std::string text = "Unable to write to " + path + ": " + systemErrorText(error ? error : EIO);
    if (!note.empty())
        text += ". " + note;
    throw Failure(text);
}

} // namespace

// Accepts a signed decimal number or an unsigned hexadecimal one, with blanks around it. Any other
// character makes the whole text invalid: "12px" gives nothing, not 12.
std::optional<std::int32_t> parseIniInteger(std::string_view text)
{
    text = trim(text);
    if (text.empty())
        return std::nullopt;
    // At least one digit must follow the prefix. A bare "0x" goes on to the decimal branch and
    // fails there at the x, as does "-0x10", whose sign hides the prefix.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        for (std::size_t i = 2; i < text.size(); ++i) {
            const char c = text[i];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return std::nullopt;
            value = value * 16 + digit;
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        // Hexadecimal covers all 32 bits and wraps into the negative range: "0xFFFFFFFF" gives -1
        // and "0x80000000" the smallest integer.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    // The negative side reaches one further: "-2147483648" is valid, "2147483648" is not. Because
    // the limit is checked after each digit, the 64-bit value cannot overflow, however long the
    // text.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// --- IniDocument ---

IniDocument::LineView IniDocument::viewLine(std::size_t begin) const
{
    LineView line;
    const std::string_view all(text_);
    std::size_t end = begin;
    while (end < all.size() && all[end] != '\r' && all[end] != '\n')
        ++end;
    line.end = end;
    const std::string_view text = all.substr(begin, end - begin);
    const std::string_view t = trim(text);
    if (t.empty()) {
        line.kind = Kind::Blank;
    } else if (t.front() == '[') {
        line.kind = Kind::Section;
        std::string_view name = t.substr(1);
        const std::size_t close = name.find(']');
        // Text after the first closing bracket is ignored, and a header without one takes the rest
        // of the line: "[Main" is the section "Main".
        if (close != std::string_view::npos)
            name = name.substr(0, close);
        // The first equals sign splits the line, so "a=b=c" has the value "b=c". There is no test
        // for comment marks: ";x=1" is a key line named ";x", whereas ";x" alone is of kind Other.
        line.name = trim(name);
    } else if (const std::size_t eq = text.find('='); eq != std::string_view::npos) {
        line.kind = Kind::Key;
        line.name = trim(text.substr(0, eq));
        std::size_t b = eq + 1;
        std::size_t e = text.size();
        while (b < e && isBlank(text[b]))
            ++b;
        while (e > b && isBlank(text[e - 1]))
            --e;
        line.valueBegin = begin + b;
        line.valueEnd = begin + e;
    } else {
        line.kind = Kind::Other;
    }
    return line;
}

// Rebuilds entries_ and lineCount_ from the text. Blank and other lines are counted but get no
// entry; they stay in text_ and so survive an update.
void IniDocument::index()
{
    entries_.clear();
    lineCount_ = 0;
    const std::size_t size = text_.size();
    std::size_t start = 0;
    while (start < size) {
        const LineView line = viewLine(start);
        if (line.kind == Kind::Section || line.kind == Kind::Key)
            entries_.push_back(start);
        ++lineCount_;
        std::size_t next = line.end;
        if (next < size) {
            // A CR LF pair is one break, while a lone CR or LF is one each. Taken as two, the pair
            // would add an empty line to lineCount_.
            if (text_[next] == '\r' && next + 1 < size && text_[next + 1] == '\n')
                next += 2;
            else
                ++next;
        }
        start = next;
    }
    entries_.shrink_to_fit();
}

IniDocument IniDocument::fromBytes(std::string_view bytes)
{
    return fromOwnedBytes(std::string(bytes));
}

IniDocument IniDocument::fromOwnedBytes(std::string&& bytes)
{
    IniDocument doc;
    doc.text_ = std::move(bytes);
    // The mark must go before indexing, or a header on the first line would not begin with its
    // bracket. bytes() puts it back for saving.
    if (std::string_view(doc.text_).substr(0, kBom.size()) == kBom) {
        doc.utf8_ = true;
        doc.text_.erase(0, kBom.size());
    }
    doc.index();
    return doc;
}

IniDocument IniDocument::readFile(const std::string& path)
{
    std::string bytes;
    int error = 0;
    if (path.empty())
        return IniDocument();
    if (readWholeFile(path, bytes, &error))
        return fromOwnedBytes(std::move(bytes));
    // A file that does not exist reads as an empty document, so callers get their defaults; any
    // other error is thrown.
    if (error == ENOENT || error == ENOTDIR)
        return IniDocument();
    throw Failure("Cannot open file \"" + path + "\". " + systemErrorText(error));
}

// Like readFile(), but an empty path fails too, and errors are worded as write failures. Taking an
// existing but unreadable file as empty would let the following save replace its contents with the
// new entry alone.
IniDocument IniDocument::openForUpdate(const std::string& path)
{
    std::string bytes;
    int error = 0;
    if (!path.empty() && readWholeFile(path, bytes, &error))
        return fromOwnedBytes(std::move(bytes));
    if (!path.empty() && (error == ENOENT || error == ENOTDIR))
        return IniDocument();
    throwWriteFailure(path, error, {});
}

std::string IniDocument::bytes() const
{
    if (!utf8_)
        return text_;
    std::string out;
    out.reserve(kBom.size() + text_.size());
    out += kBom;
    out += text_;
    return out;
}

void IniDocument::saveTo(const std::string& path) const
{
    // This value is reported for an empty path, where nothing is written that could set an error.
    int error = ENOENT;
    std::string note;
    if (path.empty() || !writeFileSafely(path, bytes(), &error, nullptr, &note))
        throwWriteFailure(path, error, note);
}

std::string IniDocument::toFile(std::string_view utf8) const
{
    return utf8_ ? std::string(utf8) : utf8ToCp1252(utf8);
}

std::string IniDocument::fromFile(std::string_view bytes) const
{
    return utf8_ ? std::string(bytes) : cp1252ToUtf8(bytes);
}

// Returns a position in entries_, not a byte offset, or npos. Of several sections with the same
// name the first one counts, for reading and writing alike.
std::size_t IniDocument::findSection(const std::string& fileName) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const LineView line = viewLine(entries_[i]);
        if (line.kind == Kind::Section && sameName(line.name, fileName, utf8_))
            return i;
    }
    return std::string::npos;
}

// The position of the next section header in entries_, or its size for the last section. The
// entries between are the section's key lines.
std::size_t IniDocument::sectionEnd(std::size_t sectionEntry) const
{
    std::size_t i = sectionEntry + 1;
    while (i < entries_.size() && viewLine(entries_[i]).kind != Kind::Section)
        ++i;
    return i;
}

std::size_t IniDocument::findKey(std::size_t sectionEntry, const std::string& fileKey) const
{
    for (std::size_t i = sectionEntry + 1; i < entries_.size(); ++i) {
        const LineView line = viewLine(entries_[i]);
        if (line.kind == Kind::Section)
            break;
        if (sameName(line.name, fileKey, utf8_))
            return i;
    }
    return std::string::npos;
}

// Names are converted to the file's encoding and compared there, so only the value found is
// converted back. A key without text after its equals sign yields an empty string, not nullopt.
std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const
{
    const std::string fileSection = toFile(trim(section));
    const std::string fileKey = toFile(trim(key));
    if (fileSection.empty() || fileKey.empty())
        return std::nullopt;
    const std::size_t s = findSection(fileSection);
    if (s == std::string::npos)
        return std::nullopt;
    const std::size_t k = findKey(s, fileKey);
    if (k == std::string::npos)
        return std::nullopt;
    const LineView line = viewLine(entries_[k]);
    std::string_view value = std::string_view(text_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
    // Removes one pair of equal quotes, which keeps blanks inside them: "' a '" gives " a ". A
    // lone quote or an unequal pair stays. The length limit applies to what is left.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return fromFile(truncated(value, utf8_));
}

std::string IniDocument::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    if (auto value = find(section, key))
        return std::move(*value);
    return std::string(defaultValue);
}

std::int32_t IniDocument::readInteger(std::string_view section, std::string_view key,
                                      std::int32_t defaultValue) const
{
    const auto value = find(section, key);
    if (!value)
        return defaultValue;
    // The default stands in only for a missing key. A value that is present but not a number, or
    // is empty, counts as 0.
    return parseIniInteger(*value).value_or(0);
}

bool IniDocument::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // Any number other than 0 is true. Words are not numbers, so "true" or "yes" reads as false.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniDocument::hasSection(std::string_view section) const
{
    const std::string fileSection = toFile(trim(section));
    return !fileSection.empty() && findSection(fileSection) != std::string::npos;
}

void IniDocument::switchToUtf8()
{
    // Byte by byte, so line breaks stay where they are.
    text_ = cp1252ToUtf8(text_);
    utf8_ = true;
    // Characters beyond ASCII now take more bytes, so the offsets behind them have moved.
    index();
}

// Replaces count bytes at offset and moves the entries from position entry on by the difference.
// These must lie behind the replaced bytes. Writing "Width=200" over "Width=10" moves them by one.
// lineCount_ is left to the caller.
void IniDocument::splice(std::size_t entry, std::size_t offset, std::size_t count, const std::string& replacement)
{
    text_.replace(offset, count, replacement);
    for (std::size_t i = entry; i < entries_.size(); ++i)
        entries_[i] = entries_[i] - count + replacement.size();
}

// Overwrites the first matching key, else adds the key to its section, else appends a new section.
// Throws std::invalid_argument for names that would not read back as the same section or key.
void IniDocument::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Windows-1252 as long as it holds every text; a text it cannot hold turns the whole file
    // into UTF-8 with a byte order mark rather than into question marks.
    if (!utf8_ && !(fitsCp1252(section) && fitsCp1252(key) && fitsCp1252(value)))
        switchToUtf8();
    // Conversion has to wait for the choice of encoding above, because toFile() depends on it.
    const std::string fileSection = toFile(trim(section));
    const std::string fileKey = toFile(trim(key));
    if (fileSection.empty() || hasLineBreak(fileSection) || fileSection.find(']') != std::string::npos)
        throw std::invalid_argument("INI section name cannot be stored: " + std::string(section));
    if (fileKey.empty() || hasLineBreak(fileKey) || fileKey.find('=') != std::string::npos ||
        fileKey.front() == '[')
        throw std::invalid_argument("INI key name cannot be stored: " + std::string(key));
    std::string fileValue = toFile(value);
    // A line break would end the entry and turn the rest of the value into a line of its own. Each
    // break character becomes a space, so CR LF leaves two.
    for (char& c : fileValue)
        if (c == '\r' || c == '\n')
            c = ' ';

    const auto endsWithoutBreak = [this] {
        return !text_.empty() && text_.back() != '\r' && text_.back() != '\n';
    };
    const std::size_t s = findSection(fileSection);
    if (s == std::string::npos) {
        // Without this break the new header would be glued to the last line. An empty document
        // needs none.
        if (endsWithoutBreak())
            text_ += kNewLine;
        entries_.push_back(text_.size());
        text_ += "[" + fileSection + "]" + std::string(kNewLine);
        entries_.push_back(text_.size());
        text_ += fileKey + "=" + fileValue + std::string(kNewLine);
        lineCount_ += 2;
        return;
    }
    const std::size_t k = findKey(s, fileKey);
    if (k != std::string::npos) {
        const LineView line = viewLine(entries_[k]);
        const std::size_t begin = entries_[k];
        // Keeps the key's spelling from the file but drops the blanks around it: "  Width = 10"
        // set to 20 under the name "width" becomes "Width=20". The name is copied into the new
        // text before splice() changes the bytes it points to.
        splice(k + 1, begin, line.end - begin, std::string(line.name) + "=" + fileValue);
        return;
    }
    // After the last key line of the section, or after its header.
    std::size_t after = s;
    const std::size_t end = sectionEnd(s);
    // Blank lines and remarks without an equals sign have no entry, so those after the last key
    // stay below the new one.
    if (end > s + 1)
        after = end - 1;
    const LineView line = viewLine(entries_[after]);
    std::size_t at = line.end;
    // The line ends the file without a break and gets one first: adding y=2 to a text ending in
    // "x=1" gives "x=1", a break, then "y=2" and a break.
    if (at == text_.size()) {
        text_ += kNewLine;
        at = text_.size();
    } else if (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n') {
        at += 2;
    } else {
        ++at;
    }
    splice(after + 1, at, 0, fileKey + "=" + fileValue + std::string(kNewLine));
    // Inserted only after splice(), which would otherwise move the new offset along with those
    // behind it.
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(after + 1), at);
    ++lineCount_;
}

void IniDocument::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniDocument::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

// --- IniFile ---

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    // Nothing is kept between calls, so a read sees what other programs have written meanwhile.
    // Failure is thrown when the file exists but cannot be read.
    return IniDocument::readFile(path_).readString(section, key, defaultValue);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    return IniDocument::readFile(path_).readInteger(section, key, defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    return IniDocument::readFile(path_).readBool(section, key, defaultValue);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Reads the current file first so that its other entries are kept. If loading or storing the
    // text throws, saveTo() is not reached and the file stays as it was.
    IniDocument doc = IniDocument::openForUpdate(path_);
    doc.writeString(section, key, value);
    doc.saveTo(path_);
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

} // namespace core
