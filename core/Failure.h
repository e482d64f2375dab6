// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A platform failure (a file that cannot be opened, created, read or written). Commands do
// not catch it: it ends the command and the window shows it in the error box.
#include <stdexcept>
#include <string>

namespace core {

class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// Stands beside the errno values: a name that exists but is no regular file (a device, a
// FIFO, a socket), which the kit never reads or writes as a file.
constexpr int kErrorNotARegularFile = -1;

// The system's text for an errno value (or kErrorNotARegularFile), without trailing full
// stops and blanks.
std::string systemErrorText(int errorNumber);

} // namespace core
