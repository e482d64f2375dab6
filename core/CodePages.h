// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Windows single-byte code pages a conversation file can be written in. The game reads
// the file's bytes in the code page of the system it runs on, so a conversation in Polish is
// written in 1250, one in Russian in 1251; Windows-1252 stays the default (core/Cp1252.h).
#include "core/Cp1252.h"

#include <string>
#include <string_view>
#include <vector>

namespace core {

constexpr int kDefaultCodePage = 1252;

// The code pages the kit knows, in ascending order: 874, 1250 ... 1258.
const std::vector<int>& knownCodePages();
bool isKnownCodePage(int page);
// "Central European", "Cyrillic", ...; empty for an unknown page.
std::string codePageName(int page);

// The code page of a language as a PO file's Language header gives it ("pl", "pt_BR",
// "sr@latin", "ru-RU"); kDefaultCodePage for an empty or unknown language.
int codePageForLanguage(std::string_view language);

// The character of a byte from 0x80 up in the page; 0 where the page defines none. The bytes
// 0x80 to 0x9F that a page leaves undefined are the control characters of the same value, as
// Windows reads them.
char32_t codePageCharacter(int page, unsigned char byte);

// UTF-8 to the page's bytes: a character the page cannot hold, or a malformed byte, becomes
// '?'. At most maxChars characters are converted. For 1252 this is utf8ToCp1252.
std::string utf8ToCodePage(std::string_view text, int page, std::size_t maxChars = std::string::npos);
// The page's bytes to UTF-8; a byte the page leaves undefined becomes U+FFFD.
std::string codePageToUtf8(std::string_view bytes, int page);

// storedTextFit in the given page (the characters it cannot hold become '?').
StoredTextFit storedTextFit(std::string_view text, std::size_t maxChars, int page);

// Converts many texts to one page with the page's tables looked up once, as a save of a whole
// conversation does.
class CodePageEncoder {
public:
    explicit CodePageEncoder(int page);
    // Appends utf8ToCodePage(text, page, maxChars) to out.
    void append(std::string& out, std::string_view text, std::size_t maxChars = std::string::npos) const;
    // storedTextFit(text, maxChars, page).
    StoredTextFit fit(std::string_view text, std::size_t maxChars) const;

private:
    // The fit of a text whose every character the page holds and that has only one- and
    // two-byte characters (most texts in a page of their language); false for any other.
    bool fitsPlainly(std::string_view text, std::size_t maxChars, StoredTextFit& fit) const;

    const unsigned char* reverse_ = nullptr;  // the page's byte of each character; null: Windows-1252
    const unsigned char* pairs_ = nullptr;    // the same by a two-byte character's bytes (pairsOf)
};

} // namespace core
