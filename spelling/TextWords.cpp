// SPDX-License-Identifier: GPL-3.0-or-later
#include "spelling/TextWords.h"

namespace spelling {
namespace {

// Decodes the code point at text[i]; n is its length in bytes (1 for a byte that starts no
// valid sequence, which then counts as a letter, as the file's bytes are letters of its code page).
char32_t decode(std::string_view text, std::size_t i, std::size_t& n)
{
    const auto b = static_cast<unsigned char>(text[i]);
    n = 1;
    if (b < 0x80)
        return b;
    std::size_t need = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (need == 0 || i + need >= text.size())
        return 0xFFFD;
    char32_t c = b & (0x3F >> need);
    for (std::size_t k = 1; k <= need; ++k) {
        const auto t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (t & 0x3F);
    }
    n = need + 1;
    return c;
}

bool isApostrophe(char32_t c) { return c == U'\'' || c == 0x2019; }

bool isLetter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c >= 0x80 && c <= 0xBF)
        return c == 0xAA || c == 0xB5 || c == 0xBA;  // ª µ º; the rest is punctuation and signs
    if (c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x2BFF)  // spaces, punctuation, symbols, arrows, shapes
        return false;
    if (c >= 0x3000 && c <= 0x303F)  // CJK punctuation
        return false;
    if (c >= 0xFE10 && c <= 0xFE6F)  // presentation forms of punctuation
        return false;
    if (c >= 0xFF00 && c <= 0xFF20)  // full-width punctuation and digits
        return false;
    if (c == 0xFFFD || c == 0xFEFF)
        return false;
    return true;
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

} // namespace

std::size_t checkedTextStart(std::string_view nodeText)
{
    constexpr std::string_view prefix = "Text = ";
    return nodeText.substr(0, prefix.size()) == prefix ? prefix.size() : kNotChecked;
}

std::vector<WordSpan> splitWords(std::string_view text)
{
    std::vector<WordSpan> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            i += 2;  // a line break
            continue;
        }
        std::size_t n = 0;
        const char32_t c = decode(text, i, n);
        if (!isLetter(c) && !isDigit(c)) {
            i += n;
            continue;
        }
        // A run of letters and digits, with single apostrophes between letters.
        const std::size_t start = i;
        std::size_t end = i;
        bool digit = false;
        while (i < text.size()) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n')
                break;
            const char32_t d = decode(text, i, n);
            if (isLetter(d) || isDigit(d)) {
                digit = digit || isDigit(d);
                i += n;
                end = i;
                continue;
            }
            if (isApostrophe(d) && i + n < text.size()) {
                std::size_t m = 0;
                const char32_t after = decode(text, i + n, m);
                if (isLetter(after)) {
                    i += n;
                    continue;
                }
            }
            break;
        }
        if (!digit && end > start)
            words.push_back({start, end - start});
        if (i == start)
            ++i;
    }
    return words;
}

} // namespace spelling
