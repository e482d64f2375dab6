// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Cp1252.h"

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace core {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one character below U+10000 as UTF-8 at o; returns the end of what it wrote.
char* writeUtf8(char* o, char32_t cp)
{
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    char bytes[3];
    out.append(bytes, static_cast<std::size_t>(writeUtf8(bytes, cp) - bytes));
}

// Decodes one character at text[i]; advances i. Malformed input yields U+FFFD for one byte.
char32_t decodeLongCodePoint(std::string_view text, std::size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

namespace {

char toCp1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == cp)
            return static_cast<char>(0x80 + k);
    return '?';
}

} // namespace

bool isAscii(std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    std::uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n)
        high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    if (isAscii(bytes))
        return std::string(bytes);
    std::string out;
    appendCp1252ToUtf8(out, bytes);
    return out;
}

void appendCp1252ToUtf8(std::string& out, std::string_view bytes)
{
    if (isAscii(bytes)) {
        out.append(bytes);
        return;
    }
    // Room for the longest case, three bytes a character, written through a pointer and
    // trimmed to what was written.
    const std::size_t start = out.size();
    out.resize(start + 3 * bytes.size());
    char* o = &out[start];
    for (unsigned char c : bytes)
        o = writeUtf8(o, (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c);
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string utf8ToCp1252(std::string_view text, std::size_t maxChars)
{
    std::string out;
    appendUtf8ToCp1252(out, text, maxChars);
    return out;
}

void appendUtf8ToCp1252(std::string& out, std::string_view text, std::size_t maxChars)
{
    if (isAscii(text)) {
        out.append(text.substr(0, std::min(maxChars, text.size())));
        return;
    }
    out.reserve(out.size() + std::min(maxChars, text.size()));
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < maxChars; ++n)
        out += toCp1252(nextCodePoint(text, i));
}

StoredTextFit storedTextFitIn(std::string_view text, std::size_t maxChars, const unsigned char* reverse)
{
    constexpr std::size_t kExamples = 5;
    StoredTextFit fit;
    if (isAscii(text)) {
        fit.length = text.size();
        fit.shortened = text.size() > maxChars;
        return fit;
    }
    std::size_t examples = 0;
    for (std::size_t i = 0; i < text.size(); ++fit.length) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;  // every page holds ASCII
            continue;
        }
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        const bool holds = cp != 0xFFFD && (reverse ? cp < 0x10000 && reverse[cp] != 0 : toCp1252(cp) != '?');
        if (holds || cp == '?' || fit.length >= maxChars)
            continue;
        fit.replaced = true;
        if (examples == kExamples)
            continue;
        std::string ch;
        if (cp == 0xFFFD)
            appendUtf8(ch, cp);  // a malformed byte shows as the replacement character
        else
            ch.assign(text.substr(start, i - start));
        if (fit.unstorable.find(ch) != std::string::npos)
            continue;
        if (examples > 0)
            fit.unstorable += ' ';
        fit.unstorable += ch;
        ++examples;
    }
    fit.shortened = fit.length > maxChars;
    return fit;
}

StoredTextFit storedTextFit(std::string_view text, std::size_t maxChars)
{
    return storedTextFitIn(text, maxChars, nullptr);
}

std::size_t utf8Length(std::string_view text)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Text of ASCII and well-formed two-byte characters (Latin, Greek and Cyrillic letters:
    // nearly all a conversation holds) is counted eight bytes at a time, since every byte but
    // a continuation byte starts a character there. Anything else, a malformed byte included,
    // is counted a character at a time below.
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const char* p = text.data();
    std::size_t left = text.size();
    std::uint64_t carry = 0;  // the last byte of the word before starts a two-byte character
    std::size_t continuations = 0;
    bool plain = true;
    while (left > 0) {
        const std::size_t take = left < 8 ? left : 8;
        std::uint64_t word = 0;
        if (take == 8)
            std::memcpy(&word, p, 8);
        else
            for (std::size_t k = 0; k < take; ++k)
                word |= std::uint64_t(static_cast<unsigned char>(p[k])) << (8 * k);
        const std::uint64_t high = word & kHigh;          // 1xxxxxxx
        const std::uint64_t bit6 = (word << 1) & kHigh;   // x1xxxxxx
        const std::uint64_t bit5 = (word << 2) & kHigh;   // xx1xxxxx
        const std::uint64_t lead = high & bit6 & ~bit5;   // 110xxxxx
        const std::uint64_t follow = high & ~bit6;        // 10xxxxxx
        // Each lead byte followed by one continuation byte, and no other continuation bytes.
        if ((high & bit6 & bit5) != 0 || follow != ((lead << 8) | carry)) {
            plain = false;
            break;
        }
        carry = lead >> 56;
        // One bit per byte at most: the multiplication adds them up in the top byte.
        continuations += static_cast<std::size_t>(((follow >> 7) * 0x0101010101010101ULL) >> 56);
        p += take;
        left -= take;
    }
    if (plain && carry == 0)
        return text.size() - continuations;
#endif
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        nextCodePoint(text, i);
    return n;
}

} // namespace core
