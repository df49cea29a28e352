// Writing slots, reading the position, and laying sound effects.
#include "whitebox.h"

namespace whitebox {
namespace {

using EventRing = Engine;

// A slot is taken modulo 1200 and a frequency is cut to its low 16 bits, so values out of range
// are neither clamped nor reported.
TEST_F(EventRing, SlotIndexesWrapAndNegativeOnesAreIgnored) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    // Slot 2401 lands in 2401 - 2 * 1200 = 1 and INT32_MAX in 847. Frequency 70000 is stored as
    // 70000 - 65536 = 4464, and INT32_MIN as 0 because its low 16 bits are clear.
    const struct { int32_t slot; int32_t frequency; int written; uint16_t stored; } cases[] = {
        {0, 440, 0, 440},      {1199, 441, 1199, 441}, {1200, 442, 0, 442},        {2401, 443, 1, 443},
        {INT32_MAX, 444, INT32_MAX % 1200, 444},       {5, 70000, 5, 4464},         {5, -1, 5, 65535},
        {5, 0, 5, 0},          {6, INT32_MIN, 6, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(zFlitSetEvent(c.slot, c.frequency), StatusOk) << c.slot;
        EXPECT_EQ(E().eventRing[c.written], c.stored) << c.slot << " " << c.frequency;
    }
    // A negative slot also returns StatusOk, so only comparing the ring before and after shows
    // that nothing was written.
    std::vector<uint16_t> before(E().eventRing, E().eventRing + 1200);
    for (int32_t negative : {-1, -1200, INT32_MIN}) EXPECT_EQ(zFlitSetEvent(negative, 440), StatusOk);
    EXPECT_EQ(std::vector<uint16_t>(E().eventRing, E().eventRing + 1200), before);
}

TEST_F(EventRing, PositionIsTheSlotOfTheComingTick) {
    EXPECT_EQ(zFlitGetPos(), StatusNotOpen);
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    EXPECT_EQ(zFlitGetPos(), 0);
    zFlitPlay(); // one pass of 4096 samples: ticks start at 0, 368, 735, ... 12 of them
    // Ticks are 367.5 samples apart: the twelfth starts at 11 * 367.5 = 4042.5, inside the pass,
    // and the next at 4410, outside it.
    EXPECT_EQ(zFlitGetPos(), 12);
    zFlitReset();
    EXPECT_EQ(zFlitGetPos(), 0);
}

TEST_F(EventRing, SoundEffectZeroEntriesLeaveTheirSlotsAlone) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    for (int slot = 0; slot < 1200; ++slot) zFlitSetEvent(slot, 100);
    E().currentSlot = 10;
    const int32_t se2[] = {988, 988, 988, 988, 0, 0, 1975, 1975, 1975, 1975, 0, 0};
    // The effect starts one slot after currentSlot, and the result is the slot after its last
    // entry: 10 + 1 + 12 = 23. Zero entries use up a slot although they write nothing.
    EXPECT_EQ(zFlitSetSe(se2, 12), 23);
    const uint16_t expected[] = {100, 988, 988, 988, 988, 100, 100, 1975, 1975, 1975, 1975, 100, 100, 100};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(E().eventRing[10 + i], expected[i]) << "slot " << 10 + i;
}

TEST_F(EventRing, SoundEffectWrapsPastTheLastSlot) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    E().currentSlot = 1199;
    const int32_t three[] = {500, 70000, -1};
    // The first entry goes to (1199 + 1) % 1200 = 0 and the result wraps the same way, to 3. The
    // current slot itself is not written.
    EXPECT_EQ(zFlitSetSe(three, 3), 3);
    EXPECT_EQ(E().eventRing[0], 500);
    EXPECT_EQ(E().eventRing[1], 4464);
    EXPECT_EQ(E().eventRing[2], 65535);
    EXPECT_EQ(E().eventRing[1199], 0);
}

TEST_F(EventRing, SoundEffectCountsAndNullArrays) {
    std::vector<int32_t> entries(301, 777);
    // Argument checks come first, in every state.
    EXPECT_EQ(zFlitSetSe(nullptr, 1), StatusBadArgument);
    EXPECT_EQ(zFlitSetSe(entries.data(), 301), StatusBadArgument);
    EXPECT_EQ(zFlitSetSe(entries.data(), 300), StatusNotOpen);
    EXPECT_EQ(zFlitSetSe(entries.data(), 0), StatusNotOpen);

    ASSERT_EQ(zFlitOpen(0), StatusOk);
    EXPECT_EQ(zFlitSetSe(nullptr, 0), StatusBadArgument);
    EXPECT_EQ(zFlitSetSe(entries.data(), 301), StatusBadArgument);
    EXPECT_EQ(E().eventRing[1], 0) << "a refused effect writes nothing";
    EXPECT_EQ(zFlitSetSe(entries.data(), INT32_MAX), StatusBadArgument);

    E().currentSlot = 1199;
    // A count of zero or less is an empty effect, not an error, and still returns the next slot,
    // here (1199 + 1) % 1200 = 0.
    EXPECT_EQ(zFlitSetSe(entries.data(), 0), 0);
    EXPECT_EQ(zFlitSetSe(entries.data(), -5), 0);
    EXPECT_EQ(zFlitSetSe(entries.data(), INT32_MIN), 0);
    EXPECT_EQ(E().eventRing[0], 0);
    E().currentSlot = 40;
    // 300 is the longest effect accepted: it fills slots 41 to 340 and returns 40 + 1 + 300 = 341.
    EXPECT_EQ(zFlitSetSe(entries.data(), 300), 341);
    EXPECT_EQ(E().eventRing[41], 777);
    EXPECT_EQ(E().eventRing[340], 777);
    EXPECT_EQ(E().eventRing[341], 0);
    EXPECT_EQ(E().eventRing[40], 0);
}

TEST_F(EventRing, WritesWhileClosedAreRefused) {
    EXPECT_EQ(zFlitSetEvent(0, 440), StatusNotOpen);
    EXPECT_EQ(zFlitSetEvent(-1, 440), StatusNotOpen) << "the state check comes first";
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    zFlitClose();
    const int32_t one[] = {440};
    // The ring pointer is null after a close, so the state check has to come before a write.
    EXPECT_EQ(zFlitSetSe(one, 1), StatusNotOpen);
    EXPECT_EQ(E().eventRing, nullptr);
}

TEST_F(EventRing, AnEffectIsHeardOverTheTuneTickByTick) {
    // The tune holds 441 Hz everywhere; the effect's zero entries keep it.
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    for (int slot = 0; slot < 1200; ++slot) zFlitSetEvent(slot, 441);
    const int32_t effect[] = {2205, 0, 2205};
    ASSERT_EQ(zFlitSetSe(effect, 3), 4); // slots 1 and 3
    const auto played = HostLoop(1, 4096);
    // Tick 0 (samples 0..367) is 441 Hz: periods of exactly 50 samples.
    EXPECT_EQ(Runs(played, 1, 368)[0], (std::pair<int, int>{148, 25}));
    // Tick 1 begins at 368; the running 441 Hz period ends first, at sample
    // 400, and 2205 Hz (10-sample periods, 5 high 5 low) follows.
    EXPECT_EQ(Runs(played, 401, 411), (std::vector<std::pair<int, int>>{{148, 5}, {108, 5}}));
    // Tick 2 (735..1102) is 441 Hz again once the short period has ended.
    EXPECT_EQ(Runs(played, 741, 791), (std::vector<std::pair<int, int>>{{148, 25}, {108, 25}}));
}

} // namespace
} // namespace whitebox
