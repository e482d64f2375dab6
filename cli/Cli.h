// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <iosfwd>

namespace cli {

// Runs convoria-cli with the given arguments; returns the exit code.
int run(int argc, char* argv[], std::ostream& out, std::ostream& err);

} // namespace cli
