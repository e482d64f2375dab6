// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/StrOperants.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* value;
    const char* type;
    bool fits;
};

TEST(ValueFitsType, TableOfCases)
{
    const Case cases[] = {
        // Short: digits only, empty accepted, no sign.
        {"123", "Short", true}, {"", "Short", true}, {"-5", "Short", false}, {"+5", "Short", false},
        {"1.5", "Short", false}, {" 1", "Short", false}, {"12a", "Short", false}, {"007", "Short", true},
        // Float: digits and at most one point.
        {"3.14", "Float", true}, {".5", "Float", true}, {"7.", "Float", true}, {"", "Float", true},
        {"1.2.3", "Float", false}, {"1,5", "Float", false}, {"-1.5", "Float", false}, {"..", "Float", false},
        {"1e5", "Float", false},
        // Char: exactly one character, a multi-byte one included.
        {"a", "Char", true}, {"", "Char", false}, {"ab", "Char", false}, {"\xC3\xA9", "Char", true},
        {"\xE2\x82\xAC", "Char", true}, {"\xC3\xA9x", "Char", false}, {" ", "Char", true},
        // String and unknown types accept anything.
        {"", "String", true}, {"This is a test", "String", true}, {"-5", "String", true},
        // Type names match exactly.
        {"abc", "short", true}, {"abc", "SHORT", true}, {"1.2.3", "float", true}, {"ab", "char", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::valuefitstype(c.value, c.type), c.fits) << '"' << c.value << "\" as " << c.type;
}

} // namespace
