// Shared fixture of the white-box engine tests: a freshly loaded library on a
// simulated device, and helpers to drive the host loop and read what played.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_state.h"
#include "zflit.h"
#include "zflit_sim.h"

namespace whitebox {

// Makes allocation number `successes` + 1 from now fail; -1 turns it off.
void FailAllocationAfter(int successes);
int LiveHeapBlocks();
// Bytes asked for by the latest allocation or resize.
std::size_t LastHeapRequest();

inline zflit::EngineState &E() { return zflit::Engine; }

inline std::vector<uint8_t> TakeCapture() {
    std::vector<uint8_t> all;
    uint8_t chunk[4096];
    for (int n; (n = zFlitSimTakeCapture(chunk, sizeof chunk)) > 0;) all.insert(all.end(), chunk, chunk + n);
    return all;
}

// Device plays `samples`; returns what it played.
inline std::vector<uint8_t> Advance(unsigned samples) {
    zFlitSimAdvance(samples);
    return TakeCapture();
}

// The host loop: one zFlitPlay, then `polls` times (device plays `step`
// samples, host polls). With step <= buffer length the capture is exactly
// the rendered stream, in order.
inline std::vector<uint8_t> HostLoop(int polls, unsigned step) {
    zFlitPlay();
    std::vector<uint8_t> played;
    for (int i = 0; i < polls; ++i) {
        zFlitSimAdvance(step);
        zFlitPlay();
        auto chunk = TakeCapture();
        played.insert(played.end(), chunk.begin(), chunk.end());
    }
    return played;
}

// Runs of equal values: (value, length) pairs.
inline std::vector<std::pair<int, int>> Runs(const std::vector<uint8_t> &samples, std::size_t from = 0,
                                             std::size_t to = SIZE_MAX) {
    std::vector<std::pair<int, int>> runs;
    for (std::size_t i = from; i < samples.size() && i < to; ++i) {
        if (!runs.empty() && runs.back().first == samples[i]) ++runs.back().second;
        else runs.push_back({samples[i], 1});
    }
    return runs;
}

inline int Calls(const char *operation) { return zFlitSimCalls(operation); }

// Each test starts from a library as just loaded, on a device that reports
// one output and opens.
class Engine : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override {
        FailAllocationAfter(-1);
        zFlitClose();
    }
    static void Fresh() {
        FailAllocationAfter(-1);
        zFlitClose();
        std::memset(static_cast<void *>(&zflit::Engine), 0, sizeof zflit::Engine);
        zFlitSimSetDeviceCount(1);
        zFlitSimSetOpenFails(0);
        TakeCapture();
    }
};

} // namespace whitebox
