// A stand-in for the eight library functions that zflittest calls: each call
// is written to the log, then forwarded to a freshly loaded copy of the
// simulated library, whose device the test drives by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zflittest_test {

struct SimulatedLibrary {
    int32_t (*open)(int32_t);
    int32_t (*close)();
    int32_t (*setTone)(int32_t, int32_t);
    int32_t (*setMml)(const char *, int32_t);
    int32_t (*play)();
    int32_t (*getPos)();
    int32_t (*setEvent)(int32_t, int32_t);
    int32_t (*setSe)(const int32_t *, int32_t);
    void (*setOpenFails)(int);
    void (*advance)(unsigned int);
    int (*takeCapture)(unsigned char *, int);
    int (*state)();
    int (*calls)(const char *);
};

// Loads a new copy of the simulated library (all state as at process start),
// unloading the previous one, and clears the log.
SimulatedLibrary &ReloadSimulatedLibrary();
SimulatedLibrary &Sim();

// Calls of the library and of the platform, in order, one line each.
std::vector<std::string> &CallLog();
// The text zFlitSetMml saw, copied at the time of the call.
std::string &LoadedTuneText();

} // namespace zflittest_test
