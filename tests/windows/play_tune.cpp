// Plays a known tune through ZFLIT.DLL on the real waveform-audio device,
// polling like a host does, so that a recording of the output can be checked
// for its pitches and their timing. Exit code 1 when the library refuses or
// the host could not poll in time.
//
//   play_tune [seconds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "zflit.h"

namespace {

// A whole rest (128 ticks, 2.13 s, so that the steps fall well inside the
// recording whatever Wine's start-up takes), then four quarter notes at tempo
// 120 (32 ticks, 0.533 s each), a quarter rest and four more: 439, 659, 879,
// 554 Hz, silence, 219, 329, 439, 277 Hz, then silence as the text ends.
constexpr const char *KnownTune = "T120R1L4O4AO5EAC+RO3AO4EAC+";

constexpr uint32_t BufferSamples = 4096; // a pass of 186 ms
constexpr uint32_t SampleRate = 22050;

} // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    std::printf("devices: %u\n", waveOutGetNumDevs());
    const int32_t opened = zFlitOpen(BufferSamples);
    if (opened != StatusOk) {
        std::printf("zFlitOpen: %d\n", opened);
        return 1;
    }
    zFlitSetTone(2, 15);
    zFlitSetMml(KnownTune, 0);
    const DWORD start = GetTickCount();
    DWORD lastPoll = start, longestGap = 0;
    while (GetTickCount() - start < seconds * 1000) {
        zFlitPlay();
        const DWORD now = GetTickCount();
        if (now - lastPoll > longestGap) longestGap = now - lastPoll;
        lastPoll = now;
        Sleep(20);
    }
    zFlitClose();
    std::printf("played %.1f s; longest gap between polls %lu ms\n", seconds, longestGap);
    // A gap longer than a pass of the buffer replays old samples: then the
    // recording says nothing about the library.
    if (longestGap * SampleRate >= BufferSamples * 1000u) {
        std::printf("FAILED: the host polled too late\n");
        return 1;
    }
    return 0;
}
