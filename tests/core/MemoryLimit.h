// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lets a child process (see ChildProcess.h) use only a little more memory than it already has,
// so that a reader whose memory grows far beyond its input fails there instead of passing.
#ifndef _WIN32
#include <cstdio>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

namespace memorylimit {

// Limits the address space to what the process has mapped now plus extraBytes. Returns false
// when the limit could not be set.
inline bool allowOnly(std::size_t extraBytes)
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return false;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + extraBytes;
    const rlimit memory{limit, limit};
    return ::setrlimit(RLIMIT_AS, &memory) == 0;
}

} // namespace memorylimit
#endif
