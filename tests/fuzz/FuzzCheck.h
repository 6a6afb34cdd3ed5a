#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property stops the target at once; libFuzzer keeps the input
// that did it, the replay reports the file.
#define FUZZ_CHECK(condition, what)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, what);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
