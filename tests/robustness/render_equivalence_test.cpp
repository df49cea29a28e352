// The fast renderer against the step-by-step rule: both run from the same
// engine state over long random runs (changes of pitch, duty and volume,
// silence, out-of-range slots, resets and re-opens, whole-pass, one-sample
// and odd-length renders) and must leave the same buffer and the same
// renderer fields, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine_state.h"
#include "step_by_step_renderer.h"
#include "zflit.h"
#include "zflit_sim.h"

namespace {

using zflit::Engine;

struct Snapshot {
    zflit::EngineState record;
    std::vector<uint8_t> buffer;
};

Snapshot TakeSnapshot() {
    Snapshot s;
    std::memcpy(static_cast<void *>(&s.record), &Engine, sizeof Engine);
    s.buffer.assign(Engine.deviceBuffer, Engine.deviceBuffer + Engine.deviceBufferLength);
    return s;
}

void RestoreSnapshot(const Snapshot &s) {
    std::memcpy(static_cast<void *>(&Engine), &s.record, sizeof Engine);
    std::memcpy(Engine.deviceBuffer, s.buffer.data(), s.buffer.size());
}

std::string DescribeField(const char *name, long fast, long stepwise) {
    return std::string(name) + ": fast " + std::to_string(fast) + ", step by step " + std::to_string(stepwise) + "\n";
}

// Renders up to playIndex with each renderer from the present state. On a
// match the engine is left as both left it.
::testing::AssertionResult RendersAlike() {
    const Snapshot before = TakeSnapshot();
    reference::RenderToPlayIndex();
    const Snapshot stepwise = TakeSnapshot();
    RestoreSnapshot(before);
    zflit::RenderToPlayIndex();
    const Snapshot fast = TakeSnapshot();

    std::string differences;
#define ZFLIT_COMPARE(field)                                                                             \
    if (fast.record.field != stepwise.record.field)                                                     \
        differences += DescribeField(#field, fast.record.field, stepwise.record.field);
    ZFLIT_COMPARE(writeIndex)
    ZFLIT_COMPARE(playIndex)
    ZFLIT_COMPARE(sampleValue)
    ZFLIT_COMPARE(tickSampleCounter)
    ZFLIT_COMPARE(tickLength)
    ZFLIT_COMPARE(currentSlot)
    ZFLIT_COMPARE(phase)
    ZFLIT_COMPARE(periodLength)
    ZFLIT_COMPARE(latchedVolume)
    ZFLIT_COMPARE(periodWhole)
    ZFLIT_COMPARE(fractionAccumulator)
    ZFLIT_COMPARE(periodThousandths)
#undef ZFLIT_COMPARE
    for (std::size_t i = 0; i < fast.buffer.size(); ++i) {
        if (fast.buffer[i] != stepwise.buffer[i]) {
            differences += "buffer[" + std::to_string(i) + "]: fast " + std::to_string(fast.buffer[i]) +
                           ", step by step " + std::to_string(stepwise.buffer[i]) + "\n";
            break;
        }
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "from writeIndex " << before.record.writeIndex << " to playIndex "
                                         << before.record.playIndex << " of " << before.record.deviceBufferLength
                                         << ", phase " << before.record.phase << "/" << before.record.periodLength
                                         << ", tick " << before.record.tickSampleCounter << "/"
                                         << before.record.tickLength << ":\n"
                                         << differences;
}

// What the ring is filled with: each style stresses one side of the rule.
enum class RingStyle {
    Mixed,    // every kind of value, in runs of 1 to 40 slots
    Highest,  // 12417 Hz and above: periods of one and two samples
    Lowest,   // 27 Hz and below: periods longer than two ticks
    Flicker,  // tone and silence by turns, slot by slot
    Steady,   // one tone throughout, as a held note
};

struct Case {
    const char *name;
    RingStyle style;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

uint16_t RandomFrequency(RingStyle style, std::mt19937 &rng) {
    auto uniform = [&rng](uint32_t low, uint32_t high) {
        return static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(low, high)(rng));
    };
    switch (style) {
    case RingStyle::Highest: return uniform(0, 3) == 0 ? 65535 : uniform(7000, 13000);
    case RingStyle::Lowest: return uniform(1, 40);
    case RingStyle::Flicker: return uniform(0, 1) ? 0 : uniform(27, 12417);
    case RingStyle::Steady: return 440;
    case RingStyle::Mixed: break;
    }
    switch (uniform(0, 9)) {
    case 0: case 1: return 0;
    case 2: return uniform(1, 26);
    case 3: return 27;
    case 4: return 12417;
    case 5: return uniform(12418, 65535);
    case 6: return uniform(440, 441);
    case 7: return Engine.noteFrequencyTable[uniform(0, zflit::NoteCount - 1)];
    default: return uniform(27, 12417);
    }
}

void WriteRandomSlots(RingStyle style, std::mt19937 &rng, int slots) {
    std::uniform_int_distribution<int> start(0, zflit::EventRingSlots - 1), runLength(1, 40);
    int slot = start(rng);
    while (slots > 0) {
        const int run = style == RingStyle::Flicker ? 1 : runLength(rng);
        const uint16_t frequency = RandomFrequency(style, rng);
        for (int i = 0; i < run && slots > 0; ++i, --slots) zFlitSetEvent(slot++, frequency);
    }
}

// The play position of the next render: a whole pass, one sample, a few,
// one short of a pass, or anywhere.
uint16_t NextPlayIndex(std::mt19937 &rng) {
    const uint32_t length = Engine.deviceBufferLength, write = Engine.writeIndex;
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: return static_cast<uint16_t>(write);
    case 1: return static_cast<uint16_t>((write + 1) % length);
    case 2: return static_cast<uint16_t>((write + std::uniform_int_distribution<uint32_t>(1, 20)(rng)) % length);
    case 3: return static_cast<uint16_t>((write + length - 1) % length);
    default: return static_cast<uint16_t>(std::uniform_int_distribution<uint32_t>(0, length - 1)(rng));
    }
}

class RenderEquivalence : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        zFlitClose();
        std::memset(static_cast<void *>(&Engine), 0, sizeof Engine);
        zFlitSimSetDeviceCount(1);
        zFlitSimSetOpenFails(0);
    }
    void TearDown() override { zFlitClose(); }
};

TEST_P(RenderEquivalence, LongRandomRunsMatchTheStepByStepRule) {
    const Case c = GetParam();
    std::mt19937 rng(20261222u + static_cast<unsigned>(c.style));
    // Odd lengths, lengths around a tick and a tick pair, and the extremes.
    const int lengths[] = {1, 2, 3, 17, 367, 368, 735, 1000, 4096, 8191, 32768};
    // Per length: about 3 million samples, in at most 20000 renders.
    constexpr uint64_t SamplesPerLength = 3000000;
    constexpr int RendersPerLength = 20000;

    for (int length : lengths) {
        SCOPED_TRACE("buffer length " + std::to_string(length));
        // A re-open keeps the write position and the oscillator running.
        ASSERT_EQ(zFlitOpen(length), zflit::StatusOk);
        WriteRandomSlots(c.style, rng, zflit::EventRingSlots);
        uint64_t rendered = 0;
        for (int render = 0; render < RendersPerLength && rendered < SamplesPerLength; ++render) {
            const int change = std::uniform_int_distribution<int>(0, 15)(rng);
            if (change < 4) WriteRandomSlots(c.style, rng, std::uniform_int_distribution<int>(1, 300)(rng));
            if (change == 4 || change == 5) {
                zFlitSetTone(std::uniform_int_distribution<int>(-2, 5)(rng), std::uniform_int_distribution<int>(-2, 17)(rng));
            }
            if (change == 6) zFlitReset();
            const uint16_t write = Engine.writeIndex;
            Engine.playIndex = NextPlayIndex(rng);
            ASSERT_TRUE(RendersAlike());
            rendered += (Engine.playIndex + static_cast<uint32_t>(length) - write) % length;
            if (Engine.playIndex == write) rendered += length;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RingStyles, RenderEquivalence,
                         ::testing::Values(Case{"Mixed", RingStyle::Mixed}, Case{"Highest", RingStyle::Highest},
                                           Case{"Lowest", RingStyle::Lowest}, Case{"Flicker", RingStyle::Flicker},
                                           Case{"Steady", RingStyle::Steady}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
