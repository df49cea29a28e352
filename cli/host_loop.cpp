/*
 * Turns MML text into sound, live or in a file, with one poll loop in two forms. Both first run
 * ShapeOfTune, which tells them whether the tune ends and after which tick. The live form sleeps
 * to a fixed schedule and calls the exported zFlit functions; the file form calls the zflit::
 * engine and moves the simulated clock itself. ShapeOfTune opens and closes that same engine, so
 * it has to finish before a render opens it. TickCounter gives both forms the running tick count
 * that decides when to stop.
 */
#include "host_loop.h"

#include <csignal>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The real device, through libzflit.so's exports.
#include "zflit.h"
// The simulated device: the engine linked into this program (engine_state.h
// names its routines), for rendering and for looking ahead in a tune.
#include "engine_state.h"
#include "zflit_sim.h"

#include "sound_file.h"

namespace zflitcli {

namespace {

constexpr double SampleRate = 22050;
constexpr int RingSlots = 1200;
// What ALSA holds beyond the device buffer before a sample is heard.
constexpr int DeviceLatencyMs = 60;
// A tone's last period runs on into the silent ticks after it, by at most
// 817 samples: three ticks cover it.
constexpr uint64_t TailTicks = 3;

// Written by the signal handler and read by the loop, hence the volatile sig_atomic_t. It is not
// set back to 0, so a stop holds for the rest of the process.
volatile std::sig_atomic_t StopRequested = 0;

void RequestStop(int) { StopRequested = 1; }

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// "50" has no line of its own and takes the final return, as would any text that the option check
// had not filtered.
int DutyCode(const std::string &percent) {
    if (percent == "12.5") return 0;
    if (percent == "25") return 1;
    if (percent == "75") return 3;
    return 2;
}

// Rounds to whole samples, halves upwards: 50 ms is 1102.5 samples and gives 1103. The shortest
// poll allowed, 1 ms, gives 22, so a render step is not empty.
uint32_t PollSamples(const HostSettings &settings) {
    return static_cast<uint32_t>(std::lround(settings.pollMs * SampleRate / 1000.0));
}

// Ticks started since the open: zFlitGetPos unwrapped across the ring.
struct TickCounter {
    int32_t lastSlot = 0;
    uint64_t started = 0;
    void Update(int32_t slot) {
        // A negative slot is no position; the count and the last slot stay as they were.
        if (slot < 0) return;
        // Adding the ring length before the modulo carries the count over the wrap: from slot 1190
        // to slot 5 is (5 - 1190 + 1200) % 1200 = 15 ticks. A whole lap between two updates would
        // count as 0, so updates must come less than 1200 ticks apart.
        started += static_cast<uint32_t>((slot - lastSlot + RingSlots) % RingSlots);
        lastSlot = slot;
    }
};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Sleeps until `deadline` (monotonic seconds) or a stop signal.
void SleepUntil(double deadline) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(deadline);
    t.tv_nsec = static_cast<long>((deadline - static_cast<double>(t.tv_sec)) * 1e9);
    // The deadline is absolute, so sleeping again after an unrelated signal does not lengthen the
    // wait, and a deadline already past returns at once.
    while (!StopRequested && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

} // namespace

// CLI11 keeps references to the fields of `settings`, which must therefore outlive the parse.
// Defaults have to be in place before this call.
void AddHostOptions(CLI::App *command, HostSettings &settings) {
    command->add_option("--duty", settings.duty, "duty cycle in percent: 12.5, 25, 50 or 75 (default 50)")
        ->check(CLI::IsMember({"12.5", "25", "50", "75"}));
    command->add_option("--volume", settings.volume, "volume 0..15 (default 10)")->check(CLI::Range(0, 15));
    command->add_option("--buffer", settings.buffer, "device buffer in samples, 1..32768 (default " +
                                                         std::to_string(settings.buffer) + ")")
        ->check(CLI::Range(1, 32768));
    command->add_option("--poll-ms", settings.pollMs, "poll the library every this many ms (default 50)")
        ->check(CLI::Range(1, 10000));
    // Zero is rejected here, which leaves 0 in the field to mean that no length was given.
    command->add_option("--seconds", settings.seconds,
                        "stop after this many seconds (default: when the tune has ended; a tune that loops "
                        "plays until Ctrl-C)")
        ->check(CLI::PositiveNumber);
}

bool SettingsWork(const char *who, const HostSettings &settings) {
    // Equality is refused too, since the device would then have gone exactly once round between
    // polls. With 4096 samples, 50 ms (1103) passes, while 200 ms (4410) fails against a pass of
    // 186 ms.
    if (PollSamples(settings) < static_cast<uint32_t>(settings.buffer)) return true;
    std::fprintf(stderr,
                 "%s: --poll-ms %d is not shorter than one pass of the %d-sample buffer (%ld ms): the library "
                 "would lose passes; poll more often or give a larger --buffer\n",
                 who, settings.pollMs, settings.buffer, std::lround(settings.buffer * 1000.0 / SampleRate));
    return false;
}

bool ReadTune(const char *who, const std::string &path, std::string &text) {
    const bool fromStdin = path == "-";
    const std::string name = fromStdin ? "standard input" : path;
    const int fd = fromStdin ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // For failures once the descriptor is open, as it also closes it. The error code comes in as
    // an argument, so later calls cannot change it.
    auto fail = [&](int code) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", who, name.c_str(), std::strerror(code));
        if (!fromStdin) close(fd);
        return false;
    };
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", who, name.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info {};
    // Opening a directory read-only succeeds, so it has to be caught separately.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return fail(EISDIR);
    text.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (!fromStdin) close(fd);
    return true;
}

// Streams the tune into the simulated engine's ring one tick at a time, as
// the library would, and watches the reader: a tune that jumps back to its
// loop mark repeats for ever; one that ends has sounded its last after the
// last tick with a frequency in it.
TuneShape ShapeOfTune(const std::string &text) {
    using zflit::Engine;
    TuneShape shape;
    zflit::Open(0);
    zflit::SetMml(text.c_str(), static_cast<int32_t>(text.size()));
    // SetMml has already filled these slots, so they are scanned rather than streamed. The count
    // is one past the last sounding tick: a last tone in tick 599 gives 600, and a silent tune
    // gives 0.
    for (int32_t tick = 0; tick < zflit::MmlPrefillSlots; ++tick) {
        if (Engine.eventRing[tick] != 0) shape.soundingTicks = static_cast<uint32_t>(tick) + 1;
    }
    for (uint64_t tick = zflit::MmlPrefillSlots; Engine.mmlState == zflit::MmlRunning; ++tick) {
        // Must be taken before FillSlots, which changes both counters. While a note is held the
        // cursor stands still, and without this test that would pass for a jump back.
        const bool fetches = Engine.noteTicksElapsed >= Engine.noteTicks;
        const int32_t cursorBefore = Engine.mmlCursor;
        const int32_t slot = static_cast<int32_t>(tick % RingSlots);
        zflit::FillSlots(slot, 1);
        // Equality counts as a jump because a loop around a single note can bring the cursor back
        // to the same place. On this exit soundingTicks is unfinished, so callers look at `loops`
        // first.
        if (fetches && Engine.mmlState == zflit::MmlRunning && Engine.mmlCursor <= cursorBefore) {
            shape.loops = true;
            break;
        }
        if (Engine.eventRing[slot] != 0) shape.soundingTicks = static_cast<uint32_t>(tick) + 1;
    }
    zflit::Close();
    return shape;
}

int PlayTune(const char *who, const std::string &text, const HostSettings &settings) {
    const TuneShape shape = ShapeOfTune(text);
    CatchStopSignals(); // from here on Ctrl-C ends the loop, which closes the library
    const int32_t opened = zFlitOpen(settings.buffer);
    if (opened == StatusNoDevice) {
        std::fprintf(stderr,
                     "%s: no output device (ALSA's default output cannot be opened); "
                     "`zflit render FILE -o out.wav --seconds N` writes the sound to a file instead\n",
                     who);
        return 1;
    }
    if (opened != StatusOk) {
        std::fprintf(stderr, "%s: the library would not open (status %d)\n", who, opened);
        return 1;
    }
    zFlitSetTone(DutyCode(settings.duty), settings.volume);
    zFlitSetMml(text.c_str(), static_cast<int32_t>(text.size()));

    const bool showProgress = isatty(STDOUT_FILENO) != 0;
    const double pass = settings.buffer / SampleRate;
    const double start = Now();
    double next = start, endHeardAt = -1;
    TickCounter ticks;
    while (!StopRequested) {
        // Deadlines advance from the previous deadline, not from the time of waking, so late
        // wake-ups do not add up.
        next += settings.pollMs / 1000.0;
        SleepUntil(next);
        if (StopRequested) break;
        zFlitPlay();
        const int32_t slot = zFlitGetPos();
        ticks.Update(slot);
        const double now = Now();
        if (showProgress) {
            std::printf("\r%s: %7.1f s  slot %4d ", who, now - start, slot);
            std::fflush(stdout);
        }
        if (settings.seconds > 0) {
            if (now - start >= settings.seconds) break;
        } else if (!shape.loops) {
            // The last sound has been rendered a few ticks after its tick; it
            // is heard one pass of the buffer (and ALSA's share) later.
            if (endHeardAt < 0 && ticks.started > shape.soundingTicks + TailTicks) endHeardAt = now + pass + DeviceLatencyMs / 1000.0;
            if (endHeardAt >= 0 && now >= endHeardAt) break;
        }
    }
    zFlitClose();
    if (showProgress) std::printf("%s\n", StopRequested ? " stopped" : "");
    return 0;
}

int RenderTune(const char *who, const std::string &text, const HostSettings &settings, const std::string &outPath) {
    const TuneShape shape = ShapeOfTune(text);
    if (settings.seconds <= 0 && shape.loops) {
        std::fprintf(stderr, "%s: the tune repeats for ever; give --seconds N\n", who);
        return 2;
    }
    SoundFile out;
    std::string error;
    if (!OpenSoundFile(outPath, out, error)) {
        std::fprintf(stderr, "%s: %s\n", who, error.c_str());
        return out.usageError ? 2 : 1;
    }
    // Without a given length the limit is out of reach, and endHeardAt ends the loop instead.
    const uint64_t total = settings.seconds > 0 ? static_cast<uint64_t>(std::llround(settings.seconds * SampleRate))
                                                : UINT64_MAX;
    const uint32_t step = PollSamples(settings);
    zflit::Open(settings.buffer);
    zflit::SetTone(DutyCode(settings.duty), settings.volume);
    zflit::SetMml(text.c_str(), static_cast<int32_t>(text.size()));

    std::vector<uint8_t> chunk(step);
    uint64_t written = 0, endHeardAt = UINT64_MAX;
    TickCounter ticks;
    bool ok = true;
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    while (ok && written < total && written < endHeardAt) {
        // Advance, collect, then poll: the same order as sleeping before each zFlitPlay, so the
        // file opens with the primed silence.
        zFlitSimAdvance(step);
        const int got = zFlitSimTakeCapture(chunk.data(), static_cast<int>(chunk.size()));
        // Trims the last chunk to the exact length: for 22050 samples in steps of 1103, the
        // twentieth chunk keeps 1093.
        const uint64_t keep = std::min<uint64_t>(static_cast<uint64_t>(got), total - written);
        ok = WriteSamples(out, chunk.data(), static_cast<std::size_t>(keep), error);
        written += keep;
        zflit::Play();
        ticks.Update(zflit::GetPos());
        if (settings.seconds <= 0 && endHeardAt == UINT64_MAX && ticks.started > shape.soundingTicks + TailTicks) {
            // What this poll rendered lies at most one buffer ahead of the samples written. No
            // ALSA share is added, as the device is simulated.
            endHeardAt = written + static_cast<uint64_t>(settings.buffer);
        }
        // True for about one chunk in 40, which is every 2 s of sound at 50 ms polls.
        if (showProgress && written % (step * 40) < step) {
            std::fprintf(stderr, "\r%s: %.1f s written", who, written / SampleRate);
        }
    }
    zflit::Close();
    if (showProgress) std::fprintf(stderr, "\r%s: %.1f s written\n", who, written / SampleRate);
    // After a failed write the close is skipped, so `error` still holds the write's message;
    // either failure discards the output.
    if (!ok || !CloseSoundFile(out, error)) {
        std::fprintf(stderr, "%s: %s\n", who, error.c_str());
        DiscardSoundFile(out);
        return 1;
    }
    return 0;
}

} // namespace zflitcli
