// The host loop that `play`, `render` and `demo` share: open, set the tone,
// load the tune, then poll zFlitPlay every poll interval, on the real device
// (wall-clock sleeps) or on the simulated one (the simulated clock advanced
// by the same interval's worth of samples before each poll). Both play the
// same sample stream: the device first plays one pass of the primed silence,
// then what each poll rendered, so a render is what a listener would hear.
#pragma once

#include <cstdint>
#include <string>

#include <CLI/CLI.hpp>

namespace zflitcli {

struct HostSettings {
    std::string duty = "50"; // percent: 12.5, 25, 50 or 75
    int volume = 10;         // 0..15
    int buffer = 4096;       // samples of the device buffer, 1..32768
    int pollMs = 50;         // how often the host polls
    double seconds = 0;      // how long; 0: until the tune has ended
};

// --duty, --volume, --buffer, --poll-ms and --seconds on `command`.
void AddHostOptions(CLI::App *command, HostSettings &settings);
// False, after saying why as `who`, when the settings cannot work together
// (a usage error).
bool SettingsWork(const char *who, const HostSettings &settings);

// Reads an MML file, or standard input for "-"; on failure says why as `who`.
bool ReadTune(const char *who, const std::string &path, std::string &text);

// How a tune goes: whether it repeats for ever, and if not, after how many
// ticks its last sound has ended.
struct TuneShape {
    bool loops = false;
    uint32_t soundingTicks = 0;
};
TuneShape ShapeOfTune(const std::string &text);

// Plays through the default output; `who` names the command in messages.
int PlayTune(const char *who, const std::string &text, const HostSettings &settings);
// Writes what the simulated device plays to `outPath` (WAV, FLAC or Ogg).
int RenderTune(const char *who, const std::string &text, const HostSettings &settings, const std::string &outPath);

} // namespace zflitcli
