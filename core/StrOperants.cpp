// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/StrOperants.h"

namespace core {

namespace {

// A plain range test on ASCII, so the locale plays no part and bytes above 127 are no digits.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Number of UTF-8 code points in text.
std::size_t characterCount(const std::string& text)
{
    std::size_t n = 0;
    // Continuation bytes look like 10xxxxxx and are skipped: "é" is C3 A9, so only C3 counts and n
    // is 1.
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

bool valuefitstype(const std::string& value, const std::string& type)
{
    if (type == "Char")
        return characterCount(value) == 1;
    if (type == "Float") {
        bool point = false;
        for (char c : value) {
            if (c == '.') {
                // "1.5" passes, while "1.2.3" is refused at its second point.
                if (point)
                    return false;
                point = true;
            } else if (!isDigit(c)) {
                return false;
            }
        }
        return true;
    }
    if (type == "Short") {
        for (char c : value)
            if (!isDigit(c))
                return false;
        return true;
    }
    return true;
}

} // namespace core
