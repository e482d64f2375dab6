// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows-1252 at the file boundary, UTF-8 inside the program.
#include <string>
#include <string_view>

namespace core {

// Every byte becomes one character. The five bytes that Windows-1252 leaves undefined
// map to the control characters of the same value, as Windows does.
std::string cp1252ToUtf8(std::string_view bytes);
// The same, appended to out.
void appendCp1252ToUtf8(std::string& out, std::string_view bytes);

// Every character becomes one byte; a character that Windows-1252 cannot hold, or a
// malformed UTF-8 byte, becomes '?'. At most maxChars characters are converted.
std::string utf8ToCp1252(std::string_view text, std::size_t maxChars = std::string::npos);
// The same, appended to out.
void appendUtf8ToCp1252(std::string& out, std::string_view text, std::size_t maxChars = std::string::npos);

// How a text fares when it is stored as at most maxChars Windows-1252 characters.
struct StoredTextFit {
    bool shortened = false;   // it has more than maxChars characters
    bool replaced = false;    // a kept character becomes '?'
    std::size_t length = 0;   // characters in the whole text
    std::string unstorable;   // the first few kept characters that become '?', as UTF-8
};
StoredTextFit storedTextFit(std::string_view text, std::size_t maxChars);
// The same for another code page, given by its byte for each character below U+10000 (0
// where it has none); null: Windows-1252.
StoredTextFit storedTextFitIn(std::string_view text, std::size_t maxChars, const unsigned char* reverse);

// Number of characters (code points; a malformed byte counts as one).
std::size_t utf8Length(std::string_view text);

// Appends one character as UTF-8 (code points below 0x10000).
void appendUtf8(std::string& out, char32_t cp);
// Decodes the character at text[i] and advances i; a malformed byte yields U+FFFD and counts
// as one character. ASCII and two-byte characters (Latin, Greek, Cyrillic) are decoded here,
// in the caller's loop; longer ones by decodeLongCodePoint.
char32_t decodeLongCodePoint(std::string_view text, std::size_t& i);
inline char32_t nextCodePoint(std::string_view text, std::size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
        const unsigned char next = static_cast<unsigned char>(text[i + 1]);
        if ((next & 0xC0) == 0x80) {
            i += 2;
            return (static_cast<char32_t>(c & 0x1F) << 6) | (next & 0x3F);
        }
    }
    return decodeLongCodePoint(text, i);
}

// True when every byte is below 0x80.
bool isAscii(std::string_view bytes);

} // namespace core
