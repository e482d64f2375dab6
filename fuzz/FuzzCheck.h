// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a fuzz target holds to be true of every input: a broken promise aborts, which the fuzzer
// reports as a finding with the input that broke it.
#include <cstdlib>

namespace fuzzcheck {

inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace fuzzcheck
