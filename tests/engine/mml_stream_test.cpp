// Streaming a tune into the ring: the load's pre-fill, the quarter check,
// the copy of the text, and loads while a tune plays.
#include "whitebox.h"

#include <algorithm>

namespace whitebox {
namespace {

using Streaming = Engine;

constexpr uint16_t Marker = 11111;

void MarkRing() {
    for (int slot = 0; slot < 1200; ++slot) zflit::Engine.eventRing[slot] = Marker;
}

// Which slots the last fill rewrote: those no longer holding the marker.
std::pair<int, int> RewrittenSpan() {
    int first = -1, last = -1;
    for (int slot = 0; slot < 1200; ++slot) {
        if (zflit::Engine.eventRing[slot] != Marker) {
            if (first < 0) first = slot;
            last = slot;
        }
    }
    return {first, last};
}

// A tune whose tick t can be told by its pitch: 96 notes of 16 ticks each
// (eighth notes at tempo 120), N1 to N96, looping every 1536 ticks.
std::string CountingTune() {
    std::string text = "L8[";
    for (int n = 1; n <= 96; ++n) text += "N" + std::to_string(n);
    return text + "]";
}
uint16_t CountingTuneTick(int tick) { return zflit::Engine.noteFrequencyTable[(tick / 16) % 96]; }

TEST_F(Streaming, QuarterCheckFillsTheQuarterAfterTheOneJustEntered) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    const struct { uint16_t currentSlot; std::pair<int, int> rewritten; } steps[] = {
        {298, {-1, -1}}, {299, {600, 899}}, {302, {-1, -1}}, {599, {900, 1199}},
        {899, {0, 299}}, {1199, {300, 599}}, {0, {-1, -1}},  {5, {-1, -1}},
    };
    EXPECT_EQ(E().lastFilledQuarter, 0);
    for (const auto &step : steps) {
        MarkRing();
        E().currentSlot = step.currentSlot;
        zflit::RunQuarterCheck();
        EXPECT_EQ(RewrittenSpan(), step.rewritten) << "at slot " << step.currentSlot;
        EXPECT_EQ(E().currentQuarter, ((step.currentSlot + 1) % 1200) / 300);
        EXPECT_EQ(E().lastFilledQuarter, E().currentQuarter);
    }
    // Only the quarter after the one entered, however far playback moved.
    MarkRing();
    E().currentSlot = 700;
    zflit::RunQuarterCheck();
    EXPECT_EQ(RewrittenSpan(), (std::pair<int, int>{900, 1199}));
}

TEST_F(Streaming, PlayRunsTheCheckBeforeTouchingTheDevice) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    MarkRing();
    E().currentSlot = 299;
    zFlitPlay();
    EXPECT_EQ(E().eventRing[600], 0) << "no tune: silence streams in";
    EXPECT_EQ(E().eventRing[899], 0);
    EXPECT_EQ(E().eventRing[599], Marker);
    // After a load, polls from slot 0 to 298 bring no fill.
    ASSERT_EQ(zFlitSetMml("[C]", 3), StatusOk);
    MarkRing();
    for (int poll = 0; poll < 30; ++poll) {
        zFlitSimAdvance(4096);
        zFlitPlay();
        if (E().currentSlot >= 299) break;
        EXPECT_EQ(RewrittenSpan(), (std::pair<int, int>{-1, -1})) << "slot " << E().currentSlot;
    }
}

TEST_F(Streaming, LoadPreFillsSixHundredTicks) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    MarkRing();
    ASSERT_EQ(zFlitSetMml("", 0), StatusOk);
    EXPECT_EQ(E().mmlState, zflit::MmlEnded);
    EXPECT_EQ(RewrittenSpan(), (std::pair<int, int>{0, 599}));
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 600, [](uint16_t s) { return s == 0; }));
    EXPECT_EQ(E().eventRing[600], Marker);

    ASSERT_EQ(zFlitSetMml("C", 99999), StatusOk); // the length argument is not read
    EXPECT_EQ(E().mmlState, zflit::MmlEnded);
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 32, [](uint16_t s) { return s == 261; }));
    EXPECT_TRUE(std::all_of(E().eventRing + 32, E().eventRing + 600, [](uint16_t s) { return s == 0; }));

    ASSERT_EQ(zFlitSetMml("O9C8 R8 N96", 0), StatusOk);
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 32, [](uint16_t s) { return s == 0; }))
        << "note 96 and above are silent";
    EXPECT_TRUE(std::all_of(E().eventRing + 32, E().eventRing + 64, [](uint16_t s) { return s == 7901; }));
    EXPECT_EQ(E().lastFilledQuarter, 0);
}

TEST_F(Streaming, ALoopingTuneStreamsForAsLongAsTheHostPolls) {
    ASSERT_EQ(zFlitOpen(8192), StatusOk);
    ASSERT_EQ(zFlitSetMml(CountingTune().c_str(), 0), StatusOk);
    // Two minutes at 50 ms polls: every tick read is the tune's next tick.
    zFlitPlay();
    int tick = 0;
    uint16_t slot = 0;
    for (int poll = 0; poll < 2400; ++poll) {
        zFlitSimAdvance(poll % 2 == 0 ? 1102 : 1103);
        zFlitPlay();
        TakeCapture();
        for (; slot != E().currentSlot; slot = (slot + 1) % 1200, ++tick)
            ASSERT_EQ(E().eventRing[slot], CountingTuneTick(tick)) << "tick " << tick;
    }
    EXPECT_GT(tick, 7000);
    EXPECT_EQ(E().mmlState, zflit::MmlRunning);
}

TEST_F(Streaming, TheTextIsCopiedInBlocksOf1024Bytes) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    const struct { std::size_t length; std::size_t capacity; } cases[] = {
        {1023, 1024}, {1024, 2048}, {2047, 2048}, {2048, 3072}, {0, 1024}, {5000, 5120},
    };
    for (const auto &c : cases) {
        std::string text(c.length, 'R');
        ASSERT_EQ(zFlitSetMml(text.c_str(), 0), StatusOk);
        EXPECT_EQ(LastHeapRequest(), c.capacity) << c.length;
        EXPECT_EQ(E().mmlLength, static_cast<int32_t>(c.length));
        text[0] = 'C'; // the host's text may change or go away afterwards
        EXPECT_EQ(E().mmlText[0], c.length ? 'R' : 0);
    }
    EXPECT_EQ(LiveHeapBlocks(), 3) << "one copy, resized";
}

TEST_F(Streaming, NullTextIsRefusedAndThePlayingTuneGoesOn) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    ASSERT_EQ(zFlitSetMml("[CD]", 4), StatusOk);
    HostLoop(5, 4096);
    const auto cursor = E().mmlCursor;
    const auto elapsed = E().noteTicksElapsed;
    EXPECT_EQ(zFlitSetMml(nullptr, 10), StatusBadArgument);
    EXPECT_EQ(E().mmlCursor, cursor);
    EXPECT_EQ(E().noteTicksElapsed, elapsed);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(E().mmlText)), "[CD]");
}

TEST_F(Streaming, LoadWhileClosedKeepsTheTextAndLaterFillsContinueAtTick600) {
    ASSERT_EQ(zFlitSetMml(CountingTune().c_str(), 0), StatusOk);
    EXPECT_EQ(E().mmlState, zflit::MmlRunning);
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 1200, [](uint16_t s) { return s == 0; }));
    E().currentSlot = 299;
    zflit::RunQuarterCheck();
    for (int slot = 600; slot < 900; ++slot) ASSERT_EQ(E().eventRing[slot], CountingTuneTick(slot)) << slot;
}

// Where a second load starts to sound depends on the slot the renderer reads
// next. Each case: the slot at the load, and what the ticks from there read:
// (count of ticks, first tune tick or -1 for "the ring as it was").
struct HeardSpan {
    int ticks;
    int firstTuneTick;
};

TEST_F(Streaming, ASecondLoadIsHeardFromWherePlaybackStands) {
    const struct { uint16_t slot; std::vector<HeardSpan> heard; } cases[] = {
        {0, {{1500, 0}}},
        {450, {{1050, 450}}},
        {700, {{200, -1}, {900, 600}}},
        {599, {{1, 599}, {300, -1}, {600, 600}}},
        {899, {{301, -1}, {600, 600}}},
        {1199, {{1, -1}, {900, 0}}},
    };
    for (const unsigned pollSamples : {1u, 4096u}) {
        for (const auto &c : cases) {
            Fresh();
            ASSERT_EQ(zFlitOpen(pollSamples == 1 ? 1 : 8192), StatusOk);
            zFlitPlay(); // the first poll of this open, from slot 0
            for (int slot = 0; slot < 1200; ++slot) E().eventRing[slot] = static_cast<uint16_t>(10000 + slot);
            E().currentSlot = c.slot;
            ASSERT_EQ(zFlitSetMml(CountingTune().c_str(), 0), StatusOk);

            std::vector<uint16_t> expected;
            int slot = c.slot;
            for (const auto &span : c.heard)
                for (int i = 0; i < span.ticks; ++i, slot = (slot + 1) % 1200)
                    expected.push_back(span.firstTuneTick < 0 ? 10000 + slot : CountingTuneTick(span.firstTuneTick + i));

            std::vector<uint16_t> heard;
            for (uint16_t next = c.slot; heard.size() < expected.size();) {
                zFlitSimAdvance(pollSamples);
                zFlitPlay();
                TakeCapture();
                for (; next != E().currentSlot; next = (next + 1) % 1200) heard.push_back(E().eventRing[next]);
            }
            heard.resize(expected.size());
            EXPECT_EQ(heard, expected) << "load at slot " << c.slot << ", polls of " << pollSamples;
        }
    }
}

} // namespace
} // namespace whitebox
