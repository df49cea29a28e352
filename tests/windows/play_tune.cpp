// Plays a known tune through ZFLIT.DLL on the real waveform-audio device,
// polling like a host does, so that a recording of the output can be checked
// for its pitches and their timing. Exit code 1 when the library refuses.
//
//   play_tune [seconds]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "zflit.h"

namespace {

// A whole rest (128 ticks, 2.13 s: Wine's waveform output starts late and
// buffers about a second ahead), then four quarter notes at tempo 120 (32
// ticks, 0.533 s each), a quarter rest and four more: 439, 659, 879, 554 Hz, silence, 219,
// 329, 439, 277 Hz, then silence as the text ends.
constexpr const char *KnownTune = "T120R1L4O4AO5EAC+RO3AO4EAC+";

} // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
    std::printf("devices: %u\n", waveOutGetNumDevs());
    const int32_t opened = zFlitOpen(4096);
    if (opened != StatusOk) {
        std::printf("zFlitOpen: %d\n", opened);
        return 1;
    }
    zFlitSetTone(2, 15);
    zFlitSetMml(KnownTune, 0);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < seconds * 1000) {
        zFlitPlay();
        if (std::getenv("PLAY_TUNE_TRACE")) std::printf("%lu %d\n", GetTickCount() - start, zFlitGetPos());
        Sleep(20);
    }
    zFlitClose();
    std::printf("played %.1f s\n", seconds);
    return 0;
}
