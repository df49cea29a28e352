// Shared by the fuzz targets: a library as just loaded, and a check that
// aborts with a message (libFuzzer then keeps the input that did it).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine_state.h"
#include "zflit.h"
#include "zflit_sim.h"

#define FUZZ_CHECK(condition, ...)                                                                        \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "check failed: %s: ", #condition);                                       \
            std::fprintf(stderr, __VA_ARGS__);                                                             \
            std::fprintf(stderr, "\n");                                                                    \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (0)

namespace fuzz {

// Every input starts from the library as a process loads it, on a device
// that reports one output and opens.
inline void FreshLibrary() {
    zFlitClose();
    std::memset(static_cast<void *>(&zflit::Engine), 0, sizeof zflit::Engine);
    zFlitSimSetDeviceCount(1);
    zFlitSimSetOpenFails(0);
    unsigned char drain[4096];
    while (zFlitSimTakeCapture(drain, sizeof drain) > 0) {
    }
}

} // namespace fuzz
