// How much later than the library's own reckoning a sample is heard on the
// Linux device. The library reckons that a sample written at index i is heard
// when the device next reaches i: of a poll that renders n samples, the k-th
// is heard one pass less n - k samples after the poll. This probe polls every
// 15 ms, puts a tone into the coming slot of a silent ring, notes the poll
// whose render reads it, and records the default source (the null sink's
// monitor in a private PulseAudio session) in the same process, on the same
// clock, to see when the tone is heard. The tick's place within the poll's
// samples is not known, so the middle is taken (about +-4 ms); the device's
// count moves in periods of up to 10 ms, and the capture's own delay is
// counted in too: both make the figure err high.
//
// The polls are 15 ms apart, not faster: the device's count moves a period at
// a time, and a poll that finds it where the previous one left it renders a
// whole pass (the library's rule for a count that has not moved).
//
//   device_latency_probe [ROUNDS]     prints one line per round, then the median
#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "zflit.h"

namespace {

constexpr unsigned Rate = 22050;
constexpr int PassSamples = 4096; // the default buffer
constexpr auto PollInterval = std::chrono::milliseconds(15);

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Capture {
    snd_pcm_t *pcm = nullptr;
    std::vector<int16_t> chunk = std::vector<int16_t>(4096);
};

bool OpenCapture(Capture &capture) {
    if (snd_pcm_open(&capture.pcm, "default", SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return false;
    if (snd_pcm_set_params(capture.pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, Rate, 1, 20000) < 0)
        return false;
    return snd_pcm_start(capture.pcm) >= 0 || true;
}

// Reads what the capture holds; gives the time at which the first loud
// sample entered the capture, or a negative number when none was loud.
double ReadUntilLoud(Capture &capture) {
    for (;;) {
        const snd_pcm_sframes_t got = snd_pcm_readi(capture.pcm, capture.chunk.data(), capture.chunk.size());
        if (got == -EAGAIN || got == 0) return -1;
        if (got < 0) {
            snd_pcm_recover(capture.pcm, static_cast<int>(got), 1);
            return -1;
        }
        const double readAt = Now();
        snd_pcm_sframes_t waiting = 0;
        if (snd_pcm_delay(capture.pcm, &waiting) < 0) waiting = 0;
        for (snd_pcm_sframes_t i = 0; i < got; ++i) {
            if (std::abs(capture.chunk[i]) > 2000) {
                // Frames after this one in the chunk, and those still
                // waiting in the capture, came in after it.
                return readAt - static_cast<double>(got - i + waiting) / Rate;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (argc > 2 || rounds < 1) {
        std::fprintf(stderr, "usage: device_latency_probe [ROUNDS]\n");
        return 2;
    }
    Capture capture;
    if (!OpenCapture(capture)) {
        std::fprintf(stderr, "device_latency_probe: no capture device\n");
        return 1;
    }
    if (zFlitOpen(0) != StatusOk) {
        std::fprintf(stderr, "device_latency_probe: no output device\n");
        return 1;
    }
    std::vector<double> added;
    for (int round = 0; round < rounds; ++round) {
        // Half a second of silence for the capture to settle.
        const double settleUntil = Now() + 0.5;
        while (Now() < settleUntil) {
            zFlitPlay();
            ReadUntilLoud(capture);
            std::this_thread::sleep_for(PollInterval);
        }
        // A 20-tick tone in the coming slots; the poll after which the
        // ring position has moved past the first of them rendered its tick.
        const int slot = zFlitGetPos();
        for (int i = 0; i < 20; ++i) zFlitSetEvent(slot + i, 2000);
        double renderedAt = 0;
        while (renderedAt == 0) {
            zFlitPlay();
            if (zFlitGetPos() != slot) renderedAt = Now();
            ReadUntilLoud(capture);
            std::this_thread::sleep_for(PollInterval);
        }
        const double pollSamples = std::chrono::duration<double>(PollInterval).count() * Rate;
        const double expectedAt = renderedAt + (PassSamples - pollSamples / 2) / Rate;
        double heardAt = -1;
        while (heardAt < 0 && Now() < expectedAt + 1.0) {
            zFlitPlay();
            heardAt = ReadUntilLoud(capture);
            std::this_thread::sleep_for(PollInterval);
        }
        for (int i = 0; i < 20; ++i) zFlitSetEvent(slot + i, 0);
        if (heardAt < 0) {
            std::fprintf(stderr, "round %d: the tone was not heard\n", round + 1);
            continue;
        }
        added.push_back((heardAt - expectedAt) * 1000);
        std::printf("round %d: heard %.1f ms after one pass\n", round + 1, added.back());
        // Let the tone and its echo in the capture pass.
        const double quietUntil = Now() + 0.6;
        while (Now() < quietUntil) {
            zFlitPlay();
            ReadUntilLoud(capture);
            std::this_thread::sleep_for(PollInterval);
        }
    }
    zFlitClose();
    snd_pcm_close(capture.pcm);
    if (added.empty()) return 1;
    std::sort(added.begin(), added.end());
    std::printf("median added latency: %.1f ms (of %zu rounds; min %.1f, max %.1f)\n", added[added.size() / 2],
                added.size(), added.front(), added.back());
    return 0;
}
