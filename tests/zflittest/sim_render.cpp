// zflittest_sim_render: runs zflittest's playback driver against the
// simulated library, polling every 50 ms of device time as the window's timer
// does, and writes what the device played to a WAV file (8-bit mono, 22050
// Hz). The window tests compare their recordings with it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "playback.h"
#include "zflit_sim.h"

namespace zflittest {
namespace {
// Takes the place of a window timer: main polls the driver only while this is set.
bool pollTimerRunning = false;
}
// The timer id and the interval are ignored, because the loop in main fixes the pace at
// SamplesPerPoll.
void StartPollTimer(int32_t, uint32_t) { pollTimerRunning = true; }
void StopPollTimer(int32_t) { pollTimerRunning = false; }
void DeleteUiObjects() {}
void PostQuit(int32_t) {}
void CopyText(char *destination, const char *source) { std::strcpy(destination, source); }
void AppendText(char *destination, const char *source) { std::strcat(destination, source); }
int32_t TextLength(const char *text) { return static_cast<int32_t>(std::strlen(text)); }
} // namespace zflittest

namespace {

// Shifts the lowest byte out first, so the result does not depend on the host's byte order. 22050
// is 0x5622 and is written in four bytes as 22 56 00 00.
void PutLittleEndian(std::FILE *file, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(static_cast<int>((value >> (8 * i)) & 0xFF), file);
}

bool WriteWav(const std::string &path, const std::vector<unsigned char> &samples) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size());
    std::fputs("RIFF", file);
    // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with its
    // header and 8 of the data chunk's header make 36, then the samples.
    PutLittleEndian(file, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", file);
    PutLittleEndian(file, 16, 4);
    PutLittleEndian(file, 1, 2);     // PCM
    PutLittleEndian(file, 1, 2);     // mono
    PutLittleEndian(file, 22050, 4); // samples per second
    PutLittleEndian(file, 22050, 4); // bytes per second
    PutLittleEndian(file, 1, 2);     // block align
    PutLittleEndian(file, 8, 2);     // bits per sample
    std::fputs("data", file);
    PutLittleEndian(file, dataBytes, 4);
    const bool written = std::fwrite(samples.data(), 1, samples.size(), file) == samples.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only when they are flushed.
    return std::fclose(file) == 0 && written;
}

int Usage(std::FILE *to, int code) {
    std::fprintf(to, "usage: zflittest_sim_render SECONDS OUT.wav [--se1 AT] [--se2 AT]\n"
                     "Plays zflittest's demo tune on the simulated device for SECONDS seconds\n"
                     "(from the window's creation) and writes what it played to OUT.wav;\n"
                     "--se1/--se2 click that button AT seconds after the start.\n");
    return code;
}

// The whole text must be a number: an empty text leaves end at its start, and "5s" leaves it at
// the 's'. NaN fails the range comparisons.
bool ReadSeconds(const char *text, double &seconds) {
    char *end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds >= 0 && seconds <= 3600;
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Usage(stdout, 0);
    // Options come in pairs after the program name, SECONDS and OUT, so a complete command line
    // has an odd argc. An even one means that an option lacks its time.
    if (argc < 3 || argc % 2 == 0) return Usage(stderr, 2);
    double seconds = 0;
    // A negative time means that no click is due, either because none was asked for or because it
    // has been done.
    double clickAt[2] = {-1, -1}; // SE1, SE2
    // A length of 0 is refused here, while a click at 0 is accepted below. If an option is given
    // twice, the later time replaces the earlier one.
    bool valid = ReadSeconds(argv[1], seconds) && seconds > 0;
    for (int i = 3; valid && i + 1 < argc; i += 2) {
        const int button = std::strcmp(argv[i], "--se1") == 0 ? 0 : std::strcmp(argv[i], "--se2") == 0 ? 1 : -1;
        valid = button >= 0 && ReadSeconds(argv[i + 1], clickAt[button]);
    }
    if (!valid) {
        std::fprintf(stderr, "zflittest_sim_render: SECONDS and AT are seconds from 0 to 3600 (see --help)\n");
        return 2;
    }

    // 50 ms would be 1102.5 samples; the whole number below it makes a poll about 49.98 ms.
    constexpr unsigned SamplesPerPoll = 1102; // 50 ms
    const long total = static_cast<long>(seconds * 22050);
    std::vector<unsigned char> capture;
    capture.reserve(static_cast<std::size_t>(total) + SamplesPerPoll);
    zflittest::StartSound();
    unsigned char chunk[4096];
    // The length is measured in captured samples. The last pass may go beyond the total, which the
    // reserved extra poll allows for and the resize below cuts off.
    while (static_cast<long>(capture.size()) < total) {
        zFlitSimAdvance(SamplesPerPoll);
        if (zflittest::pollTimerRunning) zflittest::PollSound();
        // Clicks follow the device's count, not the wall clock, so they fall at the first poll at
        // or after their time. With a count that grows by 1102 a pass, a click at 1 s waits for
        // pass 21, because pass 20 reaches only 22040.
        const double now = static_cast<double>(zFlitSimGetCount()) / 22050;
        for (int button = 0; button < 2; ++button) {
            if (clickAt[button] < 0 || now < clickAt[button]) continue;
            button == 0 ? zflittest::PlaySe1() : zflittest::PlaySe2();
            // Marks the click as done; otherwise it would be repeated at every later poll.
            clickAt[button] = -1;
        }
        // Takes the capture in pieces of up to 4096 bytes until nothing is left, so the size test
        // of the loop sees all that was played so far.
        for (int got; (got = zFlitSimTakeCapture(chunk, sizeof chunk)) > 0;) capture.insert(capture.end(), chunk, chunk + got);
    }
    // Nothing is taken from the device after this, so stopping leaves no trace in the file.
    zflittest::StopSound();
    capture.resize(static_cast<std::size_t>(total));
    if (!WriteWav(argv[2], capture)) {
        std::fprintf(stderr, "zflittest_sim_render: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
