// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"

#include <cstring>

namespace core {

// Answers the kit's own code before asking strerror, then trims the end in a loop, so "Denied. "
// yields "Denied".
std::string systemErrorText(int errorNumber)
{
    if (errorNumber == kErrorNotARegularFile)
        return "Not a regular file";
    std::string text = std::strerror(errorNumber);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace core
