// Every export's status code and resulting state, in every state.
#include "whitebox.h"

#include <functional>

namespace whitebox {
namespace {

using StatusTable = Engine;

// Makes every call in a table from four prepared states and checks the returned code and the
// status left behind. The enumerator is also the index into SetupNames, results and statusAfter,
// so all four must keep the same order. Prepare builds a state and relies on Fresh having run just
// before. The second test repeats the calls and demands that those returning a negative code leave
// the record and the ring unchanged. Both set the device count back to 1 after a call, because one
// entry sets it to 0.
enum LibraryState { FreshlyLoaded, AfterFailedOpen, Opened, Polled };
const char *const SetupNames[] = {"freshly loaded", "after a failed open", "ready", "playing"};

void Prepare(LibraryState setup) {
    switch (setup) {
    case FreshlyLoaded: break;
    case AfterFailedOpen:
        zFlitSimSetOpenFails(1);
        zFlitOpen(0);
        // Cleared again so that the call under test meets a working device.
        zFlitSimSetOpenFails(0);
        break;
    case Opened: zFlitOpen(0); break;
    case Polled:
        zFlitOpen(0);
        zFlitPlay();
        break;
    }
}

struct Call {
    const char *name;
    // Held as a function object so that an entry can do more than one step, such as removing the
    // device before it opens.
    std::function<int32_t()> call;
    // Result and status afterwards in each setup.
    int32_t results[4];
    int32_t statusAfter[4];
};

const int32_t effect[] = {440, 0, 880};
// Refused with -3 even while closed, where a valid effect gets -2, so the arguments are checked
// before the open state.
const std::vector<int32_t> tooLong(301, 440);

constexpr int32_t C = zflit::Closed, R = zflit::Ready, P = zflit::Playing;

// The positive results are slots. After Polled the first buffer has begun 12 ticks, so zFlitGetPos
// gives 12; zFlitSetSe returns the position plus one plus the number of entries, here 12 + 1 + 3 =
// 16. A slot of -1 is not a refusal and returns 0. A refused open leaves the earlier status in
// place, so a playing engine stays playing.
const Call calls[] = {
    {"zFlitOpen(0)", [] { return zFlitOpen(0); }, {0, 0, 0, 0}, {R, R, R, R}},
    {"zFlitOpen(-1)", [] { return zFlitOpen(-1); }, {-3, -3, -3, -3}, {C, C, R, P}},
    {"zFlitOpen(32769)", [] { return zFlitOpen(32769); }, {-3, -3, -3, -3}, {C, C, R, P}},
    {"zFlitOpen without device", [] { zFlitSimSetDeviceCount(0); return zFlitOpen(0); }, {-1, -1, -1, -1}, {C, C, R, P}},
    {"zFlitClose()", [] { return zFlitClose(); }, {0, 0, 0, 0}, {C, C, C, C}},
    {"zFlitReset()", [] { return zFlitReset(); }, {-2, -2, 0, 0}, {C, C, R, R}},
    {"zFlitPause()", [] { return zFlitPause(); }, {0, 0, 0, 0}, {C, C, R, P}},
    {"zFlitSetEvent(3, 440)", [] { return zFlitSetEvent(3, 440); }, {-2, -2, 0, 0}, {C, C, R, P}},
    {"zFlitSetEvent(-1, 440)", [] { return zFlitSetEvent(-1, 440); }, {-2, -2, 0, 0}, {C, C, R, P}},
    {"zFlitGetPos()", [] { return zFlitGetPos(); }, {-2, -2, 0, 12}, {C, C, R, P}},
    {"zFlitSetSe(effect, 3)", [] { return zFlitSetSe(effect, 3); }, {-2, -2, 4, 16}, {C, C, R, P}},
    {"zFlitSetSe(effect, 0)", [] { return zFlitSetSe(effect, 0); }, {-2, -2, 1, 13}, {C, C, R, P}},
    {"zFlitSetSe(null, 3)", [] { return zFlitSetSe(nullptr, 3); }, {-3, -3, -3, -3}, {C, C, R, P}},
    {"zFlitSetSe(301 entries)", [] { return zFlitSetSe(tooLong.data(), 301); }, {-3, -3, -3, -3}, {C, C, R, P}},
    {"zFlitPlay()", [] { return zFlitPlay(); }, {-2, -2, 0, 0}, {C, C, P, P}},
    {"zFlitSetTone(1, 3)", [] { return zFlitSetTone(1, 3); }, {-2, -2, 0, 0}, {C, C, R, P}},
    {"zFlitSetTone(9, 99)", [] { return zFlitSetTone(9, 99); }, {-2, -2, 0, 0}, {C, C, R, P}},
    {"zFlitSetMml(\"CDE\", 3)", [] { return zFlitSetMml("CDE", 3); }, {0, 0, 0, 0}, {C, C, R, P}},
    {"zFlitSetMml(null, 0)", [] { return zFlitSetMml(nullptr, 0); }, {-3, -3, -3, -3}, {C, C, R, P}},
};

TEST_F(StatusTable, EveryExportInEveryState) {
    for (const Call &c : calls) {
        for (int setup = FreshlyLoaded; setup <= Polled; ++setup) {
            // Calls such as open and close change the state, so each pairing of call and setup
            // starts anew.
            Fresh();
            Prepare(static_cast<LibraryState>(setup));
            EXPECT_EQ(c.call(), c.results[setup]) << c.name << ", " << SetupNames[setup];
            EXPECT_EQ(E().status, c.statusAfter[setup]) << c.name << ", " << SetupNames[setup];
            zFlitSimSetDeviceCount(1);
        }
    }
}

// A refused call changes nothing at all: not the record, not the ring.
TEST_F(StatusTable, RefusedCallsLeaveTheRecordAsItWas) {
    for (const Call &c : calls) {
        for (int setup = FreshlyLoaded; setup <= Polled; ++setup) {
            Fresh();
            Prepare(static_cast<LibraryState>(setup));
            zflit::EngineState before;
            std::memcpy(static_cast<void *>(&before), &E(), sizeof before);
            std::vector<uint16_t> ring;
            // The record holds only a pointer to the ring, so comparing its bytes would miss
            // changed slots. The pointer may still be null before the first open.
            if (E().eventRing) ring.assign(E().eventRing, E().eventRing + 1200);
            const int32_t result = c.call();
            zFlitSimSetDeviceCount(1);
            // Zero and positive results are successes, which may change the record.
            if (result >= 0) continue; // only refusals are checked here
            // Any open that finds a device writes the (constant) stream format first.
            before.waveFormat = E().waveFormat;
            EXPECT_EQ(std::memcmp(&before, &E(), sizeof before), 0) << c.name << ", " << SetupNames[setup];
            if (!ring.empty()) {
                EXPECT_EQ(ring, std::vector<uint16_t>(E().eventRing, E().eventRing + 1200)) << c.name;
            }
        }
    }
}

} // namespace
} // namespace whitebox
