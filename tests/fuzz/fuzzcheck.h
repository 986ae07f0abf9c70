// What every fuzz target shares: a property that fails stops the run with the input kept,
// as a crash would.
#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts with the property that failed; libFuzzer then saves the input that broke it.
#define FUZZ_CHECK(cond, what)                                                               \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)
