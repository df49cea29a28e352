// The host loop that `zflit render` documents, written out against the
// simulated library (libzflit_sim.so), and compared sample by sample with a
// file that `zflit render` wrote:
//   open(buffer); setTone(duty, volume); setMml(tune);
//   repeat: advance the device by poll-ms worth of samples; zFlitPlay
// until `seconds` worth of samples have been played.
//
// render_reference TUNE FILE SECONDS BUFFER POLL_MS DUTY_CODE VOLUME
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zflit_sim.h"

int main(int argc, char **argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: render_reference TUNE FILE SECONDS BUFFER POLL_MS DUTY_CODE VOLUME\n");
        return 2;
    }
    std::ifstream tuneFile(argv[1], std::ios::binary);
    const std::string tune((std::istreambuf_iterator<char>(tuneFile)), std::istreambuf_iterator<char>());
    const double seconds = std::atof(argv[3]);
    const int buffer = std::atoi(argv[4]), pollMs = std::atoi(argv[5]);
    const std::size_t total = static_cast<std::size_t>(std::llround(seconds * 22050));
    const unsigned step = static_cast<unsigned>(std::lround(pollMs * 22050.0 / 1000));

    if (zFlitOpen(buffer) != StatusOk) return 1;
    zFlitSetTone(std::atoi(argv[6]), std::atoi(argv[7]));
    zFlitSetMml(tune.c_str(), static_cast<int32_t>(tune.size()));
    std::vector<uint8_t> expected;
    std::vector<uint8_t> chunk(step);
    while (expected.size() < total) {
        zFlitSimAdvance(step);
        const int got = zFlitSimTakeCapture(chunk.data(), static_cast<int>(chunk.size()));
        expected.insert(expected.end(), chunk.begin(), chunk.begin() + got);
        zFlitPlay();
    }
    zFlitClose();
    expected.resize(total);

    SF_INFO info{};
    SNDFILE *file = sf_open(argv[2], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "render_reference: cannot read %s\n", argv[2]);
        return 1;
    }
    std::vector<short> wide(static_cast<std::size_t>(info.frames));
    const sf_count_t read = sf_read_short(file, wide.data(), info.frames);
    sf_close(file);
    if (info.channels != 1 || info.samplerate != 22050 || static_cast<std::size_t>(read) != total) {
        std::fprintf(stderr, "render_reference: %s has %d channels at %d Hz and %lld samples; expected 1, 22050, %zu\n",
                     argv[2], info.channels, info.samplerate, static_cast<long long>(read), total);
        return 1;
    }
    for (std::size_t i = 0; i < total; ++i) {
        const int sample = wide[i] / 256 + 128;
        if (sample != expected[i]) {
            std::fprintf(stderr, "render_reference: sample %zu is %d, the simulated device played %d\n", i, sample,
                         expected[i]);
            return 1;
        }
    }
    int sounding = 0;
    for (uint8_t sample : expected) sounding += sample != 128;
    if (sounding == 0) {
        std::fprintf(stderr, "render_reference: the tune is silent; nothing was compared\n");
        return 1;
    }
    std::printf("%zu samples equal (%d of them not silence)\n", total, sounding);
    return 0;
}
