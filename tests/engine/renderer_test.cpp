// The square-wave renderer, sample by sample, through the simulated device.
#include "whitebox.h"

#include <algorithm>
#include <numeric>

namespace whitebox {
namespace {

using Renderer = Engine;

// Checks the rendered square wave byte by byte, along with the oscillator fields in the engine
// record, against figures worked out for 22050 samples a second. A test opens the device with a
// chosen buffer length, writes frequencies into ring slots, calls zFlitPlay to render and then
// advances the device to collect what it played. Each zFlitPlay renders as far as the device
// position has moved since the last call, or one whole buffer if it is unchanged, so the buffer
// length decides how finely a test can step. Sound must be rendered before the device is advanced
// over it.
void FillRing(int32_t frequency) {
    for (int slot = 0; slot < 1200; ++slot) zFlitSetEvent(slot, frequency);
}

// Ticks that have begun within the first `samples` samples after an open:
// they start at 0, 368, 735, 1103, ...
uint16_t TicksBegunIn(int samples) {
    // Two ticks take 368 + 367 = 735 samples, or 60 ticks a second. For 1300 samples the starts 0,
    // 368, 735 and 1103 count, giving 4. The result does not wrap at 1200, so it can be compared
    // with currentSlot only for runs that stay inside the ring.
    int ticks = 0;
    for (int start = 0; start < samples; ++ticks) start += ticks % 2 == 0 ? 368 : 367;
    return static_cast<uint16_t>(ticks);
}

// Lengths of the periods in a stream of a square wave: a period starts at each
// rise to the high level.
std::vector<int> PeriodLengths(const std::vector<uint8_t> &samples, uint8_t high) {
    // The unfinished last period has no following rise and is left out, so n starts give n - 1
    // lengths and fewer than two give none. A period with no low part would merge with the next
    // one, so this suits only tones whose periods all go low.
    std::vector<int> starts;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i] == high && (i == 0 || samples[i - 1] != high)) starts.push_back(static_cast<int>(i));
    std::vector<int> lengths;
    for (std::size_t i = 1; i < starts.size(); ++i) lengths.push_back(starts[i] - starts[i - 1]);
    return lengths;
}

TEST_F(Renderer, A440FromSilence) {
    ASSERT_EQ(zFlitOpen(4096), StatusOk);
    FillRing(440);
    const auto played = HostLoop(4, 4096);
    ASSERT_EQ(played.size(), 4u * 4096);
    EXPECT_EQ(played[0], 128) << "the tick's first sample is still silent";
    const auto runs = Runs(played, 1, 101);
    // Volume 10 puts the levels 20 either side of 128, and duty 500 splits a 50-sample period in
    // half.
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{148, 25}, {108, 25}, {148, 25}, {108, 25}}));
    const auto periods = PeriodLengths(played, 148);
    ASSERT_GE(periods.size(), 18u);
    // Each period adds 113 thousandths. Eight make 904; the ninth makes 1017, which adds one
    // sample and leaves 17. Nine more reach 1034, so the eighteenth is long too.
    const std::vector<int> expected = {50, 50, 50, 50, 50, 50, 50, 50, 51, 50, 50, 50, 50, 50, 50, 50, 50, 51};
    EXPECT_EQ(std::vector<int>(periods.begin(), periods.begin() + 18), expected);
    // 22050 / 440 = 50.1136...: the average holds to a thousandth of a sample.
    const double average = std::accumulate(periods.begin(), periods.end(), 0.0) / periods.size();
    // The whole-sample carry keeps the total of n periods within one sample of n * 50.113, hence a
    // tolerance of 1 / n on the average.
    EXPECT_NEAR(average, 50.113, 1.0 / periods.size());
    // A 51-sample period at duty 500 is 26 high, 25 low.
    EXPECT_EQ(Runs(played, 401, 452), (std::vector<std::pair<int, int>>{{148, 26}, {108, 25}}));
}

TEST_F(Renderer, NinthPeriodEndCarriesTheThousandths) {
    // The ninth period end of a 440 Hz tone (sample 400) leaves 17 thousandths.
    ASSERT_EQ(zFlitOpen(401), StatusOk);
    FillRing(440);
    // The first call renders the whole 401-sample buffer, so the state seen below is the one right
    // after sample 400.
    zFlitPlay();
    EXPECT_EQ(E().fractionAccumulator, 17);
    EXPECT_EQ(E().periodLength, 51);
    EXPECT_EQ(E().periodWhole, 50);
    EXPECT_EQ(E().periodThousandths, 113);
}

TEST_F(Renderer, TicksAlternate368And367FromEveryOpenAndReset) {
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            ASSERT_EQ(zFlitOpen(1), StatusOk);
        } else {
            // The second round resets in the state left by the first, to show that the 368/367
            // alternation starts over as well.
            ASSERT_EQ(zFlitReset(), StatusOk);
        }
        std::vector<int> tickStarts;
        uint16_t slot = E().currentSlot;
        for (int sample = 0; sample < 735 * 3; ++sample) {
            zFlitSimAdvance(1);
            ASSERT_EQ(zFlitPlay(), StatusOk); // a one-sample buffer: one sample a call
            // currentSlot names the slot to be read next, so it moves on the very sample that
            // begins a tick. The 2205 samples hold six starts, which leaves it at 6.
            if (E().currentSlot != slot) tickStarts.push_back(sample);
            slot = E().currentSlot;
        }
        EXPECT_EQ(tickStarts, (std::vector<int>{0, 368, 735, 1103, 1470, 1838})) << "round " << round;
        EXPECT_EQ(E().currentSlot, 6);
    }
}

TEST_F(Renderer, SlotValuesAreClampedTo27To12417Hz) {
    // The period is 22050000 / frequency in thousandths of a sample, rounded down: 440 Hz gives
    // 50113, stored as 50 and 113. Slots 1 and 26 act as 27, and 12418 and 65535 as 12417.
    const struct { int32_t slot; uint16_t whole; uint16_t thousandths; } cases[] = {
        {1, 816, 666}, {26, 816, 666}, {27, 816, 666}, {440, 50, 113}, {441, 50, 0},
        {7901, 2, 790}, {12417, 1, 775}, {12418, 1, 775}, {65535, 1, 775},
    };
    for (const auto &c : cases) {
        Fresh();
        ASSERT_EQ(zFlitOpen(1), StatusOk);
        zFlitSetEvent(0, c.slot);
        zFlitPlay();
        EXPECT_EQ(E().periodWhole, c.whole) << c.slot;
        EXPECT_EQ(E().periodThousandths, c.thousandths) << c.slot;
    }
}

TEST_F(Renderer, HighestToneHasPeriodsOfOneAndTwoSamples) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    FillRing(65535);
    const auto played = HostLoop(2, 4096);
    // A 1-sample period at duty 500 is all high; a 2-sample one high then low.
    std::size_t lows = 0;
    // Sample 0 is skipped because it is still silent.
    for (std::size_t i = 1; i < played.size(); ++i) {
        ASSERT_TRUE(played[i] == 148 || played[i] == 108) << i;
        if (played[i] == 108) {
            ++lows;
            ASSERT_EQ(played[i - 1], 148) << "never two lows in a row";
        }
    }
    // Each period holds exactly one high sample, so the number of periods is the number of samples
    // that are not low.
    const double averagePeriod = static_cast<double>(played.size() - 1) / (played.size() - 1 - lows);
    EXPECT_NEAR(averagePeriod, 22050.0 / 12417, 0.01);
}

TEST_F(Renderer, SilenceLetsTheRunningPeriodFinish) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    // The other slots stay 0. That silence takes effect only when the running period ends, so
    // samples 1 to 816 are still 408 high and 408 low.
    zFlitSetEvent(0, 27); // one tick of the longest period: 816 or 817 samples
    const auto played = HostLoop(1, 4096);
    EXPECT_EQ(Runs(played, 1, 817), (std::vector<std::pair<int, int>>{{148, 408}, {108, 408}}))
        << "the period outlasts its 368-sample tick";
    EXPECT_TRUE(std::all_of(played.begin() + 817, played.end(), [](uint8_t s) { return s == 128; }));
    EXPECT_EQ(E().periodLength, 0);
    EXPECT_EQ(E().fractionAccumulator, 666) << "the remainder is kept through silence";
}

TEST_F(Renderer, SetToneDutyCodesAndVolumes) {
    EXPECT_EQ(zFlitSetTone(1, 5), StatusNotOpen);
    // A refused call must leave both fields untouched.
    EXPECT_EQ(E().duty, 0);
    EXPECT_EQ(E().volume, 0);
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    const struct { int32_t code, volume; uint16_t duty; uint8_t kept; } cases[] = {
        {2, 10, 500, 10}, {0, 16, 125, 10}, {3, -1, 750, 10}, {-5, 15, 500, 15},
        {1, 0, 250, 0},   {4, 7, 500, 7},   {INT32_MIN, INT32_MAX, 500, 7},
    };
    // There is no fresh start between rows, so their order matters: a volume outside 0..15 keeps
    // the one from the row before, while an unknown duty code selects 500.
    for (const auto &c : cases) {
        EXPECT_EQ(zFlitSetTone(c.code, c.volume), StatusOk) << c.code << "," << c.volume;
        EXPECT_EQ(E().duty, c.duty) << c.code;
        EXPECT_EQ(E().volume, c.kept) << c.volume;
    }
}

TEST_F(Renderer, DutyAndVolumeLevels) {
    // 441 Hz: periods of exactly 50 samples, whose high part is 6, 13, 25, 38.
    const struct { int32_t code, volume; int high; uint8_t top, bottom; } cases[] = {
        {0, 10, 6, 148, 108}, {1, 10, 13, 148, 108}, {2, 15, 25, 158, 98}, {3, 1, 38, 130, 126},
    };
    for (const auto &c : cases) {
        Fresh();
        ASSERT_EQ(zFlitOpen(0), StatusOk);
        zFlitSetTone(c.code, c.volume);
        FillRing(441);
        const auto played = HostLoop(1, 4096);
        EXPECT_EQ(Runs(played, 1, 101), (std::vector<std::pair<int, int>>{
                                            {c.top, c.high}, {c.bottom, 50 - c.high}, {c.top, c.high}, {c.bottom, 50 - c.high}}))
            << "duty code " << c.code;
    }
    Fresh();
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    zFlitSetTone(2, 0);
    FillRing(441);
    const auto silent = HostLoop(1, 4096);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](uint8_t s) { return s == 128; })) << "volume 0";
    EXPECT_EQ(E().periodLength, 50) << "the oscillator keeps running";
}

TEST_F(Renderer, DutyChangesOnTheNextSampleVolumeAtThePeriodEnd) {
    // Render 64 samples, change the tone, render on. Sample 64 lies at phase
    // 13 of the period 51..100.
    ASSERT_EQ(zFlitOpen(64), StatusOk);
    FillRing(441);
    zFlitPlay();
    auto first = Advance(64);
    zFlitSetTone(0, 15); // duty 125: high part 6 samples; volume 15 from sample 101
    // The device has gone exactly once round its 64 samples, so its position looks unchanged and a
    // whole buffer is rendered.
    zFlitPlay();
    auto second = Advance(64);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(Runs(first, 51, 64), (std::vector<std::pair<int, int>>{{148, 13}}));
    // Phase 13 is already past the new 6-sample high part, so samples 64 to 100 are low at the old
    // volume. From 101 the new volume gives 6 samples at 158 and then 98.
    EXPECT_EQ(Runs(first, 64, 128),
              (std::vector<std::pair<int, int>>{{108, 37}, {158, 6}, {98, 21}}))
        << "low at once under the new duty, louder only from the next period";
}

TEST_F(Renderer, APollRendersWhatTheDeviceHasPlayedAndAnEqualPositionAWholePass) {
    ASSERT_EQ(zFlitOpen(1000), StatusOk);
    zFlitPlay();
    EXPECT_EQ(E().writeIndex, 0) << "first call after open: one whole pass";
    EXPECT_EQ(E().status, zflit::Playing);
    // The first three steps add up to 1000 and bring the index back to 0. No step is a multiple of
    // 1000, which would look like no movement.
    for (unsigned n : {1u, 250u, 749u, 999u}) {
        const uint16_t before = E().writeIndex;
        zFlitSimAdvance(n);
        zFlitPlay();
        EXPECT_EQ(E().writeIndex, (before + n) % 1000) << n;
        EXPECT_EQ(E().playIndex, E().writeIndex);
    }
    // 2999 samples so far; nothing played since the last call: a whole pass more.
    EXPECT_EQ(E().currentSlot, TicksBegunIn(2999));
    zFlitPlay();
    EXPECT_EQ(E().currentSlot, TicksBegunIn(3999));
    EXPECT_EQ(E().writeIndex, 999);
}

TEST_F(Renderer, LatePollsLoseWholePassesFromTheTimeline) {
    ASSERT_EQ(zFlitOpen(1000), StatusOk);
    FillRing(441);
    zFlitPlay();
    const auto firstPass = Advance(1000);
    const auto replay = Advance(1300); // the host missed a pass: the device plays it again
    ASSERT_EQ(replay.size(), 1300u);
    EXPECT_TRUE(std::equal(firstPass.begin(), firstPass.end(), replay.begin()));
    EXPECT_TRUE(std::equal(firstPass.begin(), firstPass.begin() + 300, replay.begin() + 1000));
    // The device has played 2300 samples, but only its position 300 counts. The tune therefore
    // stands at 4 begun ticks where 2300 samples would have given 7.
    zFlitPlay();
    EXPECT_EQ(E().writeIndex, 300) << "only 300 samples rendered";
    EXPECT_EQ(E().currentSlot, TicksBegunIn(1300)) << "the missed pass is missing from the timeline";
}

TEST_F(Renderer, LoopCountTestRePrimesOnceTheDeviceIsThroughItsPasses) {
    // Single precision: 1879048127 / 1 rounds below 0x70000000, 1879048128 to it.
    const struct { int32_t length; uint32_t count; bool primes; uint16_t playIndex; } cases[] = {
        {1, 1879048127u, false, 0}, {1, 1879048128u, true, 0}, {1, 1879048192u, true, 0},
        {2, 3758096383u, true, 1},  {2, 3758096000u, false, 0}, {3, 4294967295u, false, 0},
        {4096, 2147483649u, false, 1},
    };
    for (const auto &c : cases) {
        Fresh();
        ASSERT_EQ(zFlitOpen(c.length), StatusOk);
        zFlitSetEvent(0, 440);
        zFlitSimSetCount(c.count);
        // Taken after the open, so that its own writes are not counted.
        const int writes = Calls("write");
        zFlitPlay();
        EXPECT_EQ(Calls("write") - writes, c.primes ? 1 : 0) << c.length << " " << c.count;
        EXPECT_EQ(E().playIndex, c.playIndex) << "from the count before any prime";
        EXPECT_EQ(zFlitSimState(), 2) << "the block plays";
        if (c.primes) {
            EXPECT_EQ(zFlitSimGetCount(), 0u);
        }
    }
}

TEST_F(Renderer, CountPastTwoToThe31IsAnUnsignedRemainder) {
    ASSERT_EQ(zFlitOpen(4096), StatusOk);
    zFlitPlay();
    // 2147483648 is a multiple of 4096, so the remainder is 1; read as a signed number the count
    // would give -4095.
    zFlitSimSetCount(2147483649u);
    zFlitPlay();
    EXPECT_EQ(E().playIndex, 1);
    EXPECT_EQ(E().writeIndex, 1);
}

TEST_F(Renderer, PlayWhileClosedDoesNothing) {
    zflit::EngineState before;
    // A byte copy also carries the padding, which plain assignment need not do, and the memcmp
    // below compares it.
    std::memcpy(static_cast<void *>(&before), &E(), sizeof before);
    const int restarts = Calls("restart"), positions = Calls("position");
    EXPECT_EQ(zFlitPlay(), StatusNotOpen);
    EXPECT_EQ(std::memcmp(&before, &E(), sizeof before), 0);
    EXPECT_EQ(Calls("restart"), restarts);
    EXPECT_EQ(Calls("position"), positions);
}

TEST_F(Renderer, AfterAResetTheRunningPeriodFinishesAndTheGapIsUpToAPass) {
    ASSERT_EQ(zFlitOpen(1000), StatusOk);
    FillRing(441);
    HostLoop(1, 300); // writeIndex 300, a period running
    ASSERT_EQ(E().writeIndex, 300);
    // Saved before the reset, since the first sample rendered afterwards must continue from this
    // phase.
    const uint16_t phase = E().phase;
    zFlitReset();
    Advance(100);
    zFlitPlay(); // renders from 300 around to 100
    EXPECT_EQ(E().writeIndex, 100);
    EXPECT_EQ(E().currentSlot, 3) << "800 samples from slot 0: ticks at 0, 368, 735";
    // From index 100 the device plays the primed silence up to index 300,
    // then the new samples.
    auto pass = Advance(1000);
    EXPECT_TRUE(std::all_of(pass.begin(), pass.begin() + 200, [](uint8_t s) { return s == 128; }));
    // In a 50-sample period at duty 500 the phases below 25 are high.
    EXPECT_EQ(pass[200], phase < 25 ? 148 : 108) << "the old period goes on";
}

} // namespace
} // namespace whitebox
