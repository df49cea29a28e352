// The waveform-audio backend against the device contract, on a real output
// device: the block handed over as the library primes it loops by itself, an
// unprepare while it plays is refused as still playing and leaves it
// playing, pause holds the count, restart resumes it, reset gives the block
// back and restarts the count. While it runs the device sounds a steady
// 441 Hz square wave for about three seconds, for the recording to confirm.
#include <cstdio>
#include <cstring>

#include "device.h"

using namespace zflit;

namespace {

int Failures = 0;

void Expect(bool condition, const char *what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) ++Failures;
}

uint32_t Position(DeviceHandle handle) {
    PositionQuery query{};
    query.wType = TimeSamples;
    DeviceGetPosition(handle, &query, sizeof query);
    return query.u.sample;
}

constexpr uint32_t BlockLength = 4100;
uint8_t Block[BlockLength];

} // namespace

int main() {
    if (DeviceCount() == 0) {
        std::printf("FAILED: no output device\n");
        return 1;
    }
    WaveFormat format{};
    format.wFormatTag = FormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.nAvgBytesPerSec = 22050;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    DeviceHandle handle = nullptr;
    if (DeviceOpen(&handle, &format) != DeviceOk || handle == nullptr) {
        std::printf("FAILED: the device did not open\n");
        return 1;
    }

    // 25 samples high, 25 low: 441 Hz, seamless across the loop.
    for (uint32_t i = 0; i < BlockLength; ++i) Block[i] = (i / 25) % 2 ? 96 : 160;
    WaveHeader header{};
    header.lpData = reinterpret_cast<decltype(header.lpData)>(Block);
    header.dwBufferLength = BlockLength;
    header.dwFlags = HeaderBeginLoop | HeaderEndLoop;
    header.dwLoops = 0x70000000;

    // The library's prime: reset, prepare, write, unprepare.
    DeviceReset(handle);
    DevicePrepare(handle, &header, sizeof header);
    DeviceWrite(handle, &header, sizeof header);
    const uint32_t refused = DeviceUnprepare(handle, &header, sizeof header);
    Expect(refused == DeviceStillPlaying, "unprepare right after the write is refused as still playing");
    Expect((header.dwFlags & HeaderPrepared) && (header.dwFlags & HeaderInQueue) && !(header.dwFlags & HeaderDone),
           "the block stays prepared and queued");

    Sleep(3000);
    const uint32_t looped = Position(handle);
    std::printf("position after 3 s: %u samples\n", looped);
    Expect(looped > 10 * BlockLength && looped < 4 * 22050, "the block loops on its own: many passes in 3 s");
    Expect((header.dwFlags & HeaderInQueue) && !(header.dwFlags & HeaderDone), "the looping block is not done");

    DevicePause(handle);
    Sleep(150);
    const uint32_t paused = Position(handle);
    Sleep(300);
    Expect(Position(handle) == paused, "pause holds the count of played samples");
    DeviceRestart(handle);
    Sleep(300);
    Expect(Position(handle) > paused + 2205, "restart resumes playing");
    DeviceRestart(handle);
    const uint32_t beforeSecondRestart = Position(handle);
    Sleep(200);
    Expect(Position(handle) > beforeSecondRestart + 2205, "restart of a playing device leaves it playing");

    DeviceReset(handle);
    Expect(Position(handle) < 2205, "reset starts the count again from 0");
    Expect((header.dwFlags & HeaderDone) && !(header.dwFlags & HeaderInQueue), "reset gives the block back as done");
    Expect(DeviceUnprepare(handle, &header, sizeof header) == DeviceOk, "after the reset the block is released");
    DeviceClose(handle);

    std::printf("%s\n", Failures ? "backend test FAILED" : "backend test passed");
    return Failures ? 1 : 0;
}
