// Long runs on the simulated device: a day of playback of a looping tune at
// 50 ms polls with random effects and random late polls, and the device's
// 32-bit sample count wrapping past 2^32 under a running tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_state.h"
#include "robustness_heap.h"
#include "zflit.h"
#include "zflit_sim.h"
#include "zflittest/demo_tune.h"

namespace {

using zflit::Engine;

const int32_t Se2[12] = {988, 988, 988, 988, 0, 0, 1975, 1975, 1975, 1975, 0, 0};
const int32_t Se1[4] = {440, 220, 110, 55};

// How many ticks have begun within the first `rendered` samples since an
// open: ticks of 368 and 367 samples by turns, the first on sample 1.
uint64_t TicksBegunWithin(uint64_t rendered) {
    if (rendered == 0) return 0;
    const uint64_t pairs = (rendered - 1) / zflit::TickPairLength, rest = (rendered - 1) % zflit::TickPairLength;
    return 2 * pairs + 1 + (rest >= 368 ? 1 : 0);
}

// Samples a poll renders when the device has played `played` samples since
// the previous one: all of them while that is less than a pass, else what
// is left over past whole passes (a whole pass when nothing is).
uint64_t RenderedByPoll(uint64_t played, uint32_t length) {
    const uint64_t over = played % length;
    return over == 0 ? length : over;
}

long ResidentKiB() {
#if defined(__linux__)
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * 4;
#else
    return 0;
#endif
}

void FreshLibrary() {
    zFlitClose();
    std::memset(static_cast<void *>(&Engine), 0, sizeof Engine);
    zFlitSimSetDeviceCount(1);
    zFlitSimSetOpenFails(0);
    static unsigned char drain[65536];
    while (zFlitSimTakeCapture(drain, sizeof drain) > 0) {
    }
}

TEST(Soak, DayOfPlaybackAt50msPollsKeepsTicksExactAndMemoryFlat) {
    FreshLibrary();
    constexpr uint32_t Length = 8192; // the test program's buffer
    ASSERT_EQ(zFlitOpen(Length), zflit::StatusOk);
    const std::string tune = zflittest::DemoTuneText();
    ASSERT_EQ(zFlitSetMml(tune.c_str(), static_cast<int32_t>(tune.size())), zflit::StatusOk);
    ASSERT_EQ(zFlitPlay(), zflit::StatusOk);
    uint64_t rendered = Length; // the first poll renders one whole pass

    std::mt19937_64 rng(86400);
    std::vector<unsigned char> played(Length * 8);
    constexpr uint64_t Day = 86400ull * zflit::SampleRate;
    constexpr uint64_t Minute = 60ull * zflit::SampleRate;
    uint64_t elapsed = 0, polls = 0, latePolls = 0, silentMinutes = 0, nextMinute = Minute;
    bool soundedThisMinute = false;
    std::size_t heapAfterFirstHour = 0;
    long residentAfterFirstHour = 0;

    while (elapsed < Day) {
        // 50 ms is 1102.5 samples: 1102 and 1103 by turns. Now and then the
        // host is late, by up to five passes.
        uint64_t wait = 1102 + (polls & 1);
        if (rng() % 4000 == 0) {
            wait += rng() % (5 * Length);
            ++latePolls;
        }
        const uint64_t playedSincePoll = wait;
        while (wait > 0) {
            const uint32_t step = static_cast<uint32_t>(wait < played.size() ? wait : played.size());
            zFlitSimAdvance(step);
            const int got = zFlitSimTakeCapture(played.data(), static_cast<int>(played.size()));
            ASSERT_EQ(static_cast<uint32_t>(got), step) << "the device stopped playing";
            for (int i = 0; i < got && !soundedThisMinute; ++i) soundedThisMinute = played[i] != zflit::SilenceLevel;
            elapsed += step;
            wait -= step;
            if (elapsed >= nextMinute) {
                silentMinutes += !soundedThisMinute;
                soundedThisMinute = false;
                nextMinute += Minute;
            }
        }

        // The test program's effects, and tone changes, at random polls.
        switch (rng() % 200) {
        case 0: {
            int32_t slot = zFlitGetPos();
            for (int32_t f : Se1) zFlitSetEvent(slot, f), slot += 2;
            break;
        }
        case 1: zFlitSetSe(Se2, 12); break;
        // Volume 0 would make minutes flat: 1 to 15.
        case 2: zFlitSetTone(static_cast<int32_t>(rng() % 4), static_cast<int32_t>(1 + rng() % 15)); break;
        default: break;
        }
        ASSERT_EQ(zFlitPlay(), zflit::StatusOk);
        ++polls;
        rendered += RenderedByPoll(playedSincePoll, Length);

        // Two ticks are 735 samples, exactly, all day long.
        ASSERT_EQ(Engine.currentSlot, TicksBegunWithin(rendered) % zflit::EventRingSlots)
            << "after " << rendered << " rendered samples, poll " << polls;
        ASSERT_EQ(Engine.writeIndex, zFlitSimGetCount() % Length);
        if (polls == 72000) { // an hour of polls: everything has been allocated by now
            heapAfterFirstHour = robustness::LiveHeapBytes();
            residentAfterFirstHour = ResidentKiB();
        }
    }

    // The tick that runs now is one of the two lengths, counted to the sample.
    const uint64_t pairs = (rendered - 1) / zflit::TickPairLength, rest = (rendered - 1) % zflit::TickPairLength;
    EXPECT_EQ(Engine.tickLength, rest >= 368 ? 367 : 368) << pairs << " tick pairs";
    EXPECT_EQ(Engine.tickSampleCounter, rest >= 368 ? rest - 368 : rest);
    EXPECT_GT(latePolls, 100u);
    EXPECT_EQ(silentMinutes, 0u) << "the looping tune fell silent";
    EXPECT_EQ(robustness::LiveHeapBytes(), heapAfterFirstHour);
    EXPECT_EQ(robustness::LiveHeapBlocks(), 3u) << "device buffer, event ring, tune copy";
#if defined(__linux__)
    EXPECT_LT(ResidentKiB() - residentAfterFirstHour, 1024) << "resident memory grew";
#endif
    zFlitClose();
    EXPECT_EQ(robustness::LiveHeapBlocks(), 0u);
}

// The device's count is unsigned 32-bit and wraps after 2^32 samples (54 h
// 6 min at 22050 Hz). The run is made twice, once straight and once with the
// count moved to just before the wrap (the device's read position kept),
// and what is rendered and what the device plays are compared.
struct WrapRun {
    std::vector<unsigned char> played;          // what the device played, in order
    std::vector<unsigned char> rendered;        // what the library rendered, in order
    std::vector<uint64_t> renderedAfterPoll;    // samples rendered so far, after each poll
    std::vector<uint64_t> playedBeforePoll;     // samples played so far, at each poll
};

constexpr int WrapPolls = 2000, PollAtWhichCountMoves = 500;

uint32_t PollStep(int poll) { return 1102 + (poll & 1); } // 50 ms

WrapRun PlayThroughWrap(uint32_t length, bool nearWrap) {
    FreshLibrary();
    WrapRun run;
    EXPECT_EQ(zFlitOpen(static_cast<int32_t>(length)), zflit::StatusOk);
    // A plain looping scale, no effects: the rendered stream depends only on
    // how many samples have been rendered.
    zFlitSetMml("T150 L16 [ O4 C D E F G A B > C < ]", 0);
    zFlitPlay();
    std::vector<unsigned char> chunk(length);
    uint64_t rendered = length;
    for (int poll = 0; poll < WrapPolls; ++poll) {
        if (nearWrap && poll == PollAtWhichCountMoves) {
            // As though a whole number of passes more had been played: the
            // read position stays where it is; the wrap comes 300 passes on.
            const uint64_t now = zFlitSimGetCount();
            const uint64_t passes = ((1ull << 32) - 300ull * length - now) / length;
            zFlitSimSetCount(static_cast<uint32_t>(now + passes * length));
        }
        zFlitSimAdvance(PollStep(poll));
        const int got = zFlitSimTakeCapture(chunk.data(), static_cast<int>(chunk.size()));
        run.playedBeforePoll.push_back(run.played.size() + got);
        run.played.insert(run.played.end(), chunk.begin(), chunk.begin() + got);
        const uint32_t before = Engine.writeIndex;
        zFlitPlay();
        uint32_t renderedNow = (Engine.writeIndex + length - before) % length;
        if (renderedNow == 0) renderedNow = length;
        for (uint32_t j = 0; j < renderedNow; ++j) run.rendered.push_back(Engine.deviceBuffer[(before + j) % length]);
        rendered += renderedNow;
        run.renderedAfterPoll.push_back(rendered);
        EXPECT_LT(Engine.writeIndex, length);
    }
    zFlitClose();
    return run;
}

TEST(Soak, CountWrapWithALengthThatDivides2To32IsSeamless) {
    const WrapRun straight = PlayThroughWrap(4096, false), wrapped = PlayThroughWrap(4096, true);
    ASSERT_EQ(wrapped.played.size(), straight.played.size());
    EXPECT_TRUE(wrapped.played == straight.played) << "the wrap changed what was heard";
    EXPECT_TRUE(wrapped.rendered == straight.rendered);
    EXPECT_EQ(wrapped.renderedAfterPoll, straight.renderedAfterPoll);
}

// With 3000 samples, 2^32 mod 3000 = 2296: at the wrap the remainder the
// library takes for the play position falls back by 2296 while the device's
// read position goes on, so from then on the library's position trails the
// device's by 2296 samples. This pins down what that gives (stated in the
// README under "Performance and robustness").
TEST(Soak, CountWrapWithALengthThatDoesNotDivide2To32) {
    constexpr uint32_t Length = 3000;
    constexpr uint32_t Lag = static_cast<uint32_t>((1ull << 32) % Length);
    static_assert(Lag == 2296, "2^32 mod 3000");
    const WrapRun straight = PlayThroughWrap(Length, false), wrapped = PlayThroughWrap(Length, true);
    ASSERT_EQ(wrapped.played.size(), straight.played.size());

    // The poll at which the two runs part is the first after the wrap.
    int parting = 0;
    while (parting < WrapPolls && straight.renderedAfterPoll[parting] == wrapped.renderedAfterPoll[parting]) ++parting;
    ASSERT_LT(parting, WrapPolls) << "the wrap made no difference";
    ASSERT_GT(parting, PollAtWhichCountMoves);

    // 1. That poll renders (played - Lag) mod Length samples: with 1102 or
    //    1103 played, Length - Lag = 704 more than were played. Every later
    //    poll renders what was played. Nothing of the tune is lost or
    //    altered: the rendered stream is the straight run's, 704 samples
    //    further on.
    constexpr uint64_t Extra = Length - Lag;
    for (int poll = parting; poll < WrapPolls; ++poll) {
        ASSERT_EQ(wrapped.renderedAfterPoll[poll], straight.renderedAfterPoll[poll] + Extra) << "poll " << poll;
    }
    ASSERT_GE(wrapped.rendered.size(), straight.rendered.size());
    EXPECT_TRUE(std::equal(straight.rendered.begin(), straight.rendered.end(), wrapped.rendered.begin()));

    // 2. What is heard, from one pass after the wrap on: a sample written is
    //    heard only Length - Lag = 704 samples later, less than the 1102 or
    //    1103 samples between polls. So of each poll's 50 ms the device
    //    plays 704 fresh samples, then reaches samples not yet rewritten and
    //    plays 398 or 399 samples left from one pass before: the sound
    //    stutters at the poll rate until the next wrap (another 2^32 samples
    //    on) moves the lag again.
    int checkedPolls = 0;
    for (int poll = parting + 4; poll + 4 < WrapPolls; ++poll) {
        const uint64_t from = wrapped.playedBeforePoll[poll], to = wrapped.playedBeforePoll[poll + 1];
        for (uint64_t t = from; t < to; ++t) {
            const bool fresh = t - from < Extra;
            // The straight run plays each rendered sample one pass after it
            // was rendered; fresh ones come a pass sooner than there.
            const unsigned char expected = fresh ? straight.played[t + Length] : straight.played[t];
            ASSERT_EQ(wrapped.played[t], expected) << "poll " << poll << ", sample " << t - from << " of the poll";
        }
        ++checkedPolls;
    }
    EXPECT_GT(checkedPolls, 500);
}

} // namespace
