// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs convoria-cli in this process and keeps what it printed.
#include "cli/Cli.h"

#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct Result {
    int code;
    std::string out, err;
};

inline Result runCli(std::vector<std::string> args)
{
    args.insert(args.begin(), "convoria-cli");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out, err;
    const int code = cli::run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

} // namespace clitest
