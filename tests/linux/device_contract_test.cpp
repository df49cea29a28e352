// The ALSA device against its contract (zflit/device.h), on a real output:
// run inside a PulseAudio session (pulse-session.sh run). The count is that of
// samples heard, which never passes the samples taken from the block and
// reaches them once the output has played them out: the checks below wait
// for a count to be reached, and hold however the server schedules the
// stream; only "it moved" and "it stood still" need time.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "device.h"

namespace {

using namespace zflit;
using namespace std::chrono_literals;

WaveFormat StreamFormat() {
    WaveFormat format{};
    format.wFormatTag = FormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.nAvgBytesPerSec = 22050;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    return format;
}

uint32_t Position(DeviceHandle device) {
    PositionQuery query{};
    query.wType = TimeSamples;
    DeviceGetPosition(device, &query, sizeof query);
    return query.u.sample;
}

// Waits (up to two seconds) until the count reaches `at_least`.
uint32_t WaitForPosition(DeviceHandle device, uint32_t atLeast) {
    const auto until = std::chrono::steady_clock::now() + 2s;
    uint32_t position = Position(device);
    while (position < atLeast && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
        position = Position(device);
    }
    return position;
}

struct Block {
    std::vector<uint8_t> samples;
    WaveHeader header{};
    Block(uint32_t length, uint32_t flags, uint32_t loops) : samples(length, 128) {
        header.lpData = samples.data();
        header.dwBufferLength = length;
        header.dwFlags = flags;
        header.dwLoops = loops;
    }
};

constexpr uint32_t Looping = HeaderBeginLoop | HeaderEndLoop;

class AlsaDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DeviceCount(), 1u) << "no output device: run this inside pulse-session.sh run";
        const WaveFormat format = StreamFormat();
        ASSERT_EQ(DeviceOpen(&device, &format), DeviceOk);
    }
    void TearDown() override {
        if (device != nullptr) DeviceClose(device);
    }
    void Play(Block &block) {
        DevicePrepare(device, &block.header, sizeof block.header);
        DeviceWrite(device, &block.header, sizeof block.header);
    }
    DeviceHandle device = nullptr;
};

TEST_F(AlsaDevice, OpenDeviceIsIdleWithCountZeroUntilABlockIsWritten) {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Position(device), 0u);
    Block block(4096, Looping, 0x70000000);
    Play(block);
    EXPECT_EQ(block.header.dwFlags & (HeaderPrepared | HeaderInQueue | HeaderDone), HeaderPrepared | HeaderInQueue);
    // A looping block keeps the count going past its length.
    EXPECT_GE(WaitForPosition(device, 3 * 4096), 3u * 4096);
}

TEST_F(AlsaDevice, CountsAtTheStreamRate) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    const uint32_t first = WaitForPosition(device, 1);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const uint32_t moved = Position(device) - first;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 22050 per second; wide bounds, since a loaded machine delays the thread.
    EXPECT_GT(moved, 0.7 * 22050 * seconds);
    EXPECT_LT(moved, 1.3 * 22050 * seconds + 2000);
}

// The count moves at the stream's rate, not a period at a time, and never
// backwards: a host that polls every 2 ms (a game loop at 500 frames a
// second) finds it moved at almost every poll, by about 44 samples.
TEST_F(AlsaDevice, CountMovesSmoothlyBetweenPeriods) {
    if (std::getenv("ALSA_CONFIG_PATH") != nullptr) GTEST_SKIP() << "the null output plays nothing: no position to follow";
    Block block(4096, Looping, 0x70000000);
    Play(block);
    uint32_t previous = WaitForPosition(device, 1);
    int polls = 0, moved = 0;
    for (; polls < 250; ++polls) {
        std::this_thread::sleep_for(2ms);
        const uint32_t now = Position(device);
        ASSERT_GE(now, previous);
        moved += now != previous;
        previous = now;
    }
    EXPECT_GT(moved, polls * 8 / 10);
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The thread waits for the output between periods, and an output that
// takes samples faster than it plays them (the null device) does not make
// it spin; playing or paused alike.
TEST_F(AlsaDevice, ThreadSleepsBetweenPeriods) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    WaitForPosition(device, 1);
    for (bool paused : {false, true}) {
        if (paused) DevicePause(device);
        const double before = CpuSeconds();
        std::this_thread::sleep_for(1s);
        EXPECT_LT(CpuSeconds() - before, 0.5) << (paused ? "paused" : "playing");
    }
}

TEST_F(AlsaDevice, UnprepareOfThePlayingBlockIsRefusedAndChangesNothing) {
    Block block(2048, Looping, 0x70000000);
    Play(block);
    const uint32_t flags = block.header.dwFlags;
    EXPECT_EQ(DeviceUnprepare(device, &block.header, sizeof block.header), DeviceStillPlaying);
    EXPECT_EQ(block.header.dwFlags, flags);
    const uint32_t before = WaitForPosition(device, 1);
    EXPECT_GE(WaitForPosition(device, before + 4096), before + 4096) << "the block stopped playing";
    // Once reset, the block is given back as done and may be unprepared.
    DeviceReset(device);
    EXPECT_EQ(block.header.dwFlags & (HeaderInQueue | HeaderDone), HeaderDone);
    EXPECT_EQ(DeviceUnprepare(device, &block.header, sizeof block.header), DeviceOk);
    EXPECT_EQ(block.header.dwFlags & HeaderPrepared, 0u);
}

TEST_F(AlsaDevice, ResetStopsOutputAndRestartsTheCountAtZero) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    EXPECT_GE(WaitForPosition(device, 5000), 5000u);
    DeviceReset(device);
    EXPECT_EQ(Position(device), 0u);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Position(device), 0u) << "a reset device has no block and plays nothing";
    // A new write starts at the block's first sample, counting from 0.
    Play(block);
    EXPECT_GE(WaitForPosition(device, 100), 100u);
}

TEST_F(AlsaDevice, PauseHoldsTheCountAndRestartResumesIt) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    WaitForPosition(device, 2000);
    DevicePause(device);
    std::this_thread::sleep_for(50ms); // a period in flight may still be taken
    const uint32_t held = Position(device);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Position(device), held);
    // Restart resumes; a second restart of a playing device changes nothing.
    DeviceRestart(device);
    DeviceRestart(device);
    EXPECT_GE(WaitForPosition(device, held + 2000), held + 2000);
}

TEST_F(AlsaDevice, ResetWhilePausedStaysPausedAndWriteWaitsForRestart) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    WaitForPosition(device, 1000);
    DevicePause(device);
    DeviceReset(device);
    Play(block);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(Position(device), 0u);
    DeviceRestart(device);
    EXPECT_GE(WaitForPosition(device, 1000), 1000u);
}

// The loop flags and count decide how often the block plays; the count stops
// at exactly the samples played, and the block is then done.
TEST_F(AlsaDevice, BlockPlaysAsOftenAsItsFlagsAndLoopCountSay) {
    struct Case {
        uint32_t flags, loops, expected;
    } cases[] = {
        {Looping, 3, 3 * 441},  // loops itself three times
        {0, 5, 441},            // no loop flags: once, whatever the count
        {HeaderBeginLoop, 5, 441},
        {Looping, 1, 441},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "flags " << c.flags << " loops " << c.loops);
        DeviceReset(device);
        Block block(441, c.flags, c.loops);
        Play(block);
        EXPECT_EQ(WaitForPosition(device, c.expected), c.expected);
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(Position(device), c.expected);
        EXPECT_EQ(DeviceUnprepare(device, &block.header, sizeof block.header), DeviceOk) << "a played-out block";
        EXPECT_EQ(block.header.dwFlags & (HeaderInQueue | HeaderDone), HeaderDone);
    }
}

TEST_F(AlsaDevice, CloseStopsTheThreadAndGivesTheBlockBack) {
    Block block(4096, Looping, 0x70000000);
    Play(block);
    WaitForPosition(device, 1000);
    DeviceClose(device);
    device = nullptr;
    EXPECT_EQ(block.header.dwFlags & (HeaderInQueue | HeaderDone), HeaderDone);
    // The buffer may go now; the device is free to open again.
    block.samples.clear();
    block.samples.shrink_to_fit();
    const WaveFormat format = StreamFormat();
    ASSERT_EQ(DeviceOpen(&device, &format), DeviceOk);
    EXPECT_EQ(Position(device), 0u);
}

TEST(AlsaDeviceFormat, OnlyTheLibrarysStreamFormatOpens) {
    WaveFormat stereo = StreamFormat();
    stereo.nChannels = 2;
    WaveFormat wide = StreamFormat();
    wide.wBitsPerSample = 16;
    WaveFormat fast = StreamFormat();
    fast.nSamplesPerSec = 44100;
    for (const WaveFormat *format : {&stereo, &wide, &fast}) {
        DeviceHandle device = nullptr;
        EXPECT_NE(DeviceOpen(&device, format), DeviceOk);
        EXPECT_EQ(device, nullptr);
    }
}

} // namespace
