// The simulated device keeps the real device's contracts.
#include "whitebox.h"

namespace whitebox {
namespace {

using SimDevice = Engine;

// Exercises the simulated wave device through the engine's exports and its own control calls,
// checking its state code, its 32-bit count of played samples and the bytes it captures. The
// states are 0 closed, 1 idle once the block's passes are used up, 2 playing and 3 paused.
// Advancing moves the count and queues bytes from the live buffer, and taking the capture drains
// that queue. Setting the count directly reaches the wrap without playing up to it.
TEST_F(SimDevice, StatesFollowOpenPausePlayAndClose) {
    EXPECT_EQ(zFlitSimState(), 0);
    ASSERT_EQ(zFlitOpen(64), StatusOk);
    EXPECT_EQ(zFlitSimState(), 2);
    zFlitPlay();
    zFlitPause();
    EXPECT_EQ(zFlitSimState(), 3);
    zFlitReset(); // a paused device stays paused through a reset and a new block
    EXPECT_EQ(zFlitSimState(), 3);
    EXPECT_TRUE(Advance(10).empty());
    zFlitPlay();
    EXPECT_EQ(zFlitSimState(), 2);
    zFlitClose();
    EXPECT_EQ(zFlitSimState(), 0);
    EXPECT_TRUE(Advance(10).empty()) << "a closed device plays nothing";
    EXPECT_EQ(zFlitSimGetCount(), 0u);
}

TEST_F(SimDevice, CountsWrapAndTheBlockEndsAfterItsPasses) {
    ASSERT_EQ(zFlitOpen(1), StatusOk);
    zFlitSimSetCount(0xFFFFFFFEu);
    // 0xFFFFFFFE passes of one sample exceed the loop count: done, idle.
    EXPECT_EQ(zFlitSimState(), 1);
    EXPECT_TRUE(Advance(5).empty());
    EXPECT_EQ(zFlitSimGetCount(), 0xFFFFFFFEu);

    Fresh();
    ASSERT_EQ(zFlitOpen(4096), StatusOk);
    // With 4096 samples a pass the same count is only about a million passes, so the block still
    // plays and four more samples wrap the count to 2.
    zFlitSimSetCount(0xFFFFFFFEu);
    EXPECT_EQ(Advance(4).size(), 4u);
    EXPECT_EQ(zFlitSimGetCount(), 2u) << "unsigned 32-bit, wrapping";
}

TEST_F(SimDevice, ItReadsTheBufferLiveAndTheCaptureIsTakenOldestFirst) {
    ASSERT_EQ(zFlitOpen(8), StatusOk);
    for (int i = 0; i < 8; ++i) E().deviceBuffer[i] = static_cast<uint8_t>(i);
    zFlitSimAdvance(3);
    E().deviceBuffer[3] = 99;
    // Continues at index 3, after the change to 99, and goes round the end: 99, 4, 5, 6, 7, 0, 1.
    zFlitSimAdvance(7);
    unsigned char out[16] = {};
    EXPECT_EQ(zFlitSimTakeCapture(out, 0), 0);
    EXPECT_EQ(zFlitSimTakeCapture(out, -1), 0);
    EXPECT_EQ(zFlitSimTakeCapture(out, 4), 4);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 1, 2, 99}));
    EXPECT_EQ(zFlitSimTakeCapture(out, 16), 6);
    EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{4, 5, 6, 7, 0, 1}));
    EXPECT_EQ(zFlitSimTakeCapture(out, 16), 0);
    zFlitSimSetCount(13); // as though 13 samples had been played: read position 5
    EXPECT_EQ(Advance(2), (std::vector<uint8_t>{5, 6}));
    EXPECT_EQ(zFlitSimGetCount(), 15u);
}

TEST_F(SimDevice, DeviceCountAndOpenFailuresAreTheHostsToSet) {
    zFlitSimSetDeviceCount(3);
    EXPECT_EQ(zFlitOpen(0), StatusOk);
    zFlitClose();
    zFlitSimSetDeviceCount(-4);
    EXPECT_EQ(zFlitOpen(0), StatusNoDevice);
    zFlitSimSetDeviceCount(1);
    zFlitSimSetOpenFails(7);
    EXPECT_EQ(zFlitOpen(0), StatusNoDevice);
    // The failure setting lasts until it is cleared, so a second open fails too.
    EXPECT_EQ(zFlitOpen(0), StatusNoDevice);
    zFlitSimSetOpenFails(0);
    EXPECT_EQ(zFlitOpen(0), StatusOk);
    EXPECT_EQ(zFlitSimCalls("nonsense"), -1);
    EXPECT_EQ(zFlitSimCalls(""), -1);
    EXPECT_EQ(zFlitSimCalls(nullptr), -1);
    // Each of the five opens above, failed ones included, asks for the device count.
    EXPECT_GE(zFlitSimCalls("getnumdevs"), 5);
}

} // namespace
} // namespace whitebox
