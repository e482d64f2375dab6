// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CheckedOutput.h"
#include "cli/Cli.h"

#include "core/Failure.h"
#include "core/PlatformFiles.h"
#include "core/SafeFile.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    core::useUtf8Console();
    std::vector<std::string> args = core::programArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Standard output goes through a buffer that sees every write's result: output that could
    // not be written ends the program with status 1 and the system's reason.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (const core::KeptCopy& kept : core::keptCopiesOfInterruptedSaves()) {
        std::cerr << "convoria-cli: " << core::keptCopyMessage(kept) << ".\n";
        core::markKeptCopyReported(kept);
    }
    cli::CheckedOutput buffer(stdout);
    std::ostream out(&buffer);
    int status = cli::run(static_cast<int>(args.size()), pointers.data(), out, std::cerr);
    out.flush();
    if (buffer.failed()) {
        std::cerr << "convoria-cli: Cannot write to standard output. " << core::systemErrorText(buffer.errorNumber())
                  << "\n";
        status = 1;
    }
    return status;
}
