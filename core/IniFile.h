// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// INI files with the behaviour of the Windows profile functions (GetPrivateProfileString,
// GetPrivateProfileInt, WritePrivateProfileString), which is what every PanelConfig reader
// and writer of the kit relies on:
//
// - section and key names match without regard to case; the first matching section, and in
//   it the first matching key, wins;
// - blanks around names and values are ignored; a value enclosed in a matching pair of
//   double or single quotation marks is read without them; a value is read up to 2047
//   characters;
// - a write replaces the entry where it stands, appends a new key after the last key line
//   of its section and a new section at the end of the file; every other line, its bytes
//   and its line break stay as they are; new lines end with CR LF;
// - the file holds Windows-1252 text (UTF-8 when it starts with a UTF-8 byte order mark);
//   the interface takes and gives UTF-8; a write of a text that Windows-1252 cannot hold
//   turns a Windows-1252 file into UTF-8 with a byte order mark, every line converted, so
//   that no character is lost;
// - a missing file reads as empty and is created by the first write; only regular files
//   are read;
// - every write reaches the disk through the kit's one writer (core/SafeFile.h): written
//   beside the target and moved over it, so the previous version survives any failure, or
//   in place where only the folder is closed to the user.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Longest value a read gives back, in characters.
constexpr std::size_t kIniValueLimit = 2047;

// Integer reading of the profile functions as the kit uses them: optional sign and decimal
// digits, or "0x"/"0X" and hexadecimal digits (up to 32 bits, taken as two's complement),
// after blanks are trimmed. Anything else - empty text, other characters before or after
// the number, a decimal number outside the 32-bit range - gives no value.
std::optional<std::int32_t> parseIniInteger(std::string_view text);

// The file's content in memory. Reads and writes work on it; saveTo stores it.
class IniDocument {
public:
    IniDocument() = default;

    // The bytes of a file as they stand.
    static IniDocument fromBytes(std::string_view bytes);
    // For reading: a missing file gives an empty document, as the profile functions do. A
    // name that exists but cannot be read - no regular file (a folder, a device, a FIFO),
    // no permission, a read error - throws Failure("Cannot open file ..."), so that no
    // reader waits on a FIFO, reads a device without end or mistakes the file for empty.
    static IniDocument readFile(const std::string& path);
    // For updating: a missing file gives an empty document; a file that exists but cannot
    // be read throws Failure("Unable to write to " + path), since writing it back would
    // lose what it holds.
    static IniDocument openForUpdate(const std::string& path);

    // The file's bytes.
    std::string bytes() const;
    // Stores the document at path through the kit's writer. Throws
    // Failure("Unable to write to " + path) when that fails: then where creating the file
    // would fail (the file is left as it was), or when the disk takes no more.
    void saveTo(const std::string& path) const;

    // The value of [section] key, or no value when the key is absent. An entry that is
    // present with an empty value gives the empty text.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    // Missing key: defaultValue. Text that is no integer (parseIniInteger): 0.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue = 0) const;
    // readInteger(...) != 0.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue = false) const;

    bool hasSection(std::string_view section) const;

    // Sets [section] key = value. A section, key or value that Windows-1252 cannot hold makes
    // the document UTF-8 (with a byte order mark) first. A line break inside the value cannot
    // be stored in an INI line and becomes a blank. Names must be non-empty, on one line, a
    // section name without "]" and a key name without "=" and not beginning with "["; other
    // names throw std::invalid_argument.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

    std::size_t lineCount() const { return lineCount_; }

private:
    // The file is kept as its bytes (after a byte order mark) with the places of its section
    // and key lines; blank lines, comments and other text cost nothing beyond their bytes, so
    // a document takes little more memory than its file.
    enum class Kind : unsigned char { Blank, Section, Key, Other };
    struct LineView {
        Kind kind = Kind::Other;
        std::size_t end = 0;          // end of the line's text, before its line break
        std::string_view name;        // section or key name, trimmed, as in the file
        std::size_t valueBegin = 0;   // Key: the value's trimmed range in text_
        std::size_t valueEnd = 0;
    };
    static IniDocument fromOwnedBytes(std::string&& bytes);
    LineView viewLine(std::size_t begin) const;
    void index();
    void switchToUtf8();
    std::string toFile(std::string_view utf8) const;
    std::string fromFile(std::string_view bytes) const;
    // Entry (index into entries_) of the first section named section, or npos.
    std::size_t findSection(const std::string& fileName) const;
    // Entry of the first key named key in the section whose entry is sectionEntry, or npos.
    std::size_t findKey(std::size_t sectionEntry, const std::string& fileKey) const;
    std::size_t sectionEnd(std::size_t sectionEntry) const;  // entry after the section's keys
    // Puts replacement in place of count bytes at offset and moves the entries after entry.
    void splice(std::size_t entry, std::size_t offset, std::size_t count, const std::string& replacement);

    std::string text_;                  // the file's bytes without a byte order mark
    std::vector<std::size_t> entries_;  // where each section and key line begins, in order
    std::size_t lineCount_ = 0;
    bool utf8_ = false;  // the file began with a UTF-8 byte order mark
};

// One file by its path, each call a profile function of its own: every read reads the file
// afresh, every write reads, changes and stores it at once.
class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue = 0) const;
    bool readBool(std::string_view section, std::string_view key, bool defaultValue = false) const;

    // Reads throw Failure as IniDocument::readFile does. Writes throw
    // Failure("Unable to write to " + path) when the file cannot be written.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    std::string path_;
};

} // namespace core
