// The behaviour of zflittest that every platform's window shares: the demo
// tune, the two sound effects, and the library calls made when the window is
// created, when a button is clicked, on every poll and when it is destroyed.
#pragma once

#include <cstdint>

#include "demo_tune.h"

namespace zflittest {

constexpr int32_t ID_SE1_BUTTON = 1000;
constexpr int32_t ID_SE2_BUTTON = 1001;
constexpr int32_t ID_POLL_TIMER = 0;
constexpr uint32_t PollPeriodMilliseconds = 50;
constexpr int32_t DeviceBufferSamples = 8192; // about 7 polls per pass
constexpr int32_t ToneDutyCode = 2;           // equal halves
constexpr int32_t ToneVolume = 10;

// SE1: an A falling through four octaves, one tick every other slot.
inline constexpr int32_t Se1Table[4] = {440, 220, 110, 55};
// SE2: two bursts of B; 0 leaves the tune in that slot.
inline constexpr int32_t Se2Table[12] = {988, 988, 988, 988, 0, 0, 1975, 1975, 1975, 1975, 0, 0};

// The demo tune as built by StartSound: the head and the eight phrases.
extern char TuneText[DemoTuneCapacity];

// Opens the library, sets the tone, builds and loads the tune, starts the
// poll timer. Runs while the main window is being created.
void StartSound();
// Writes SE1 into every other slot from two after the coming tick's slot.
void PlaySe1();
// Lays SE2 into the twelve slots after the coming tick's slot.
void PlaySe2();
// One render step of the library; runs on every poll timer tick.
void PollSound();
// Stops the timer before closing the library, frees the UI objects and ends
// the message loop. Runs as the main window is destroyed.
void StopSound();

} // namespace zflittest
