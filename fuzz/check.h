// How a fuzzer reports a broken invariant: a message, then an abort, which
// libFuzzer takes for a crash and keeps the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void Check(bool holds, const char* what)
{
    if (!holds)
        Fail(what);
}

}  // namespace fuzz
