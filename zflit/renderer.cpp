// The square-wave renderer: one voice, 22050 samples per second, ticks of
// 368 and 367 samples, periods carried to a thousandth of a sample.
//
// The output is defined sample by sample (tick clock, wave value, period end,
// store). Rendering walks the same rule in runs instead: between two events
// (a tick start, a period end) every sample of a run has the same level, so a
// run is one fill. The result is byte for byte the step-by-step output, and
// every renderer field ends as the step-by-step rule leaves it.
#include <cstring>

#include "engine_state.h"

namespace zflit {

namespace {

constexpr uint32_t ThousandthsPerSecond = SampleRate * 1000;
// The widest swing, 2 x 15, keeps every level inside a byte, so the clamp of
// the rule never changes a sample.
static_assert(SilenceLevel - 2 * 15 >= 0 && SilenceLevel + 2 * 15 <= 255, "levels fit a byte");

uint16_t DutyForCode(int32_t dutyCode) {
    switch (dutyCode) {
    case 0: return 125;
    case 1: return 250;
    case 3: return 750;
    default: return 500;
    }
}

// The renderer's fields, held in locals for the length of one span: the
// buffer stores are bytes and may alias anything, so working on the global
// record directly would reload every field after each store.
struct VoiceRegisters {
    uint16_t tickSampleCounter;
    uint16_t tickLength;
    uint16_t currentSlot;
    uint16_t phase;
    uint16_t periodLength;
    uint8_t latchedVolume;
    uint16_t periodWhole;
    uint16_t fractionAccumulator;
    uint16_t periodThousandths;
};

inline VoiceRegisters LoadVoice() {
    return {Engine.tickSampleCounter, Engine.tickLength, Engine.currentSlot,
            Engine.phase,             Engine.periodLength, Engine.latchedVolume,
            Engine.periodWhole,       Engine.fractionAccumulator, Engine.periodThousandths};
}

inline void StoreVoice(const VoiceRegisters &v) {
    Engine.tickSampleCounter = v.tickSampleCounter;
    Engine.tickLength = v.tickLength;
    Engine.currentSlot = v.currentSlot;
    Engine.phase = v.phase;
    Engine.periodLength = v.periodLength;
    Engine.latchedVolume = v.latchedVolume;
    Engine.periodWhole = v.periodWhole;
    Engine.fractionAccumulator = v.fractionAccumulator;
    Engine.periodThousandths = v.periodThousandths;
}

// A tick begins: read the coming slot and derive the next period from it.
inline void BeginTick(VoiceRegisters &v, const uint16_t *ring, uint16_t ringSize) {
    v.tickLength = static_cast<uint16_t>(TickPairLength - v.tickLength);
    v.tickSampleCounter = 0;
    v.periodWhole = 0;
    v.periodThousandths = 0;
    uint32_t frequency = ring[v.currentSlot];
    if (frequency != 0) {
        if (frequency < MinToneFrequency) frequency = MinToneFrequency;
        if (frequency > MaxToneFrequency) frequency = MaxToneFrequency;
        v.periodWhole = static_cast<uint16_t>(SampleRate / frequency);
        v.periodThousandths = static_cast<uint16_t>((ThousandthsPerSecond / frequency) % 1000);
    }
    v.currentSlot = static_cast<uint16_t>(v.currentSlot + 1 < ringSize ? v.currentSlot + 1 : 0);
}

// Samples from now up to and including the one that begins the next tick.
inline uint32_t SamplesToTick(const VoiceRegisters &v) {
    return v.tickLength > v.tickSampleCounter ? uint32_t{v.tickLength} - v.tickSampleCounter : 1u;
}

// Runs the tick clock over `count` samples, beginning every tick that falls
// among them, in order.
inline void AdvanceTicks(VoiceRegisters &v, uint32_t count, const uint16_t *ring, uint16_t ringSize) {
    for (;;) {
        const uint32_t toTick = SamplesToTick(v);
        if (toTick > count) {
            v.tickSampleCounter = static_cast<uint16_t>(v.tickSampleCounter + count);
            return;
        }
        count -= toTick;
        BeginTick(v, ring, ringSize);
    }
}

inline void PeriodEnd(VoiceRegisters &v, uint8_t volume) {
    v.phase = 0;
    v.latchedVolume = volume;
    v.fractionAccumulator = static_cast<uint16_t>(v.fractionAccumulator + v.periodThousandths);
    v.periodLength = static_cast<uint16_t>(v.periodWhole + v.fractionAccumulator / 1000);
    v.fractionAccumulator = static_cast<uint16_t>(v.fractionAccumulator % 1000);
}

// Renders `count` consecutive samples into `out` (no wrap inside) and
// returns the last one's value.
uint8_t RenderSpan(uint8_t *out, uint32_t count) {
    VoiceRegisters v = LoadVoice();
    const uint16_t *ring = Engine.eventRing;
    const uint16_t ringSize = Engine.eventRingSize;
    const uint8_t volume = Engine.volume;
    const uint32_t duty = Engine.duty;
    uint8_t last = SilenceLevel;

    while (count != 0) {
        if (v.periodLength == 0 && v.periodWhole == 0 && v.periodThousandths == 0 && v.fractionAccumulator < 1000) {
            // Silence: every sample is 128 and a period end that loads
            // nothing, until a tick may bring a tone; its own period end
            // then takes the new period up.
            const uint32_t toTick = SamplesToTick(v);
            const uint32_t run = toTick < count ? toTick : count;
            std::memset(out, SilenceLevel, run);
            out += run;
            count -= run;
            last = SilenceLevel;
            AdvanceTicks(v, run, ring, ringSize);
            PeriodEnd(v, volume);
            continue;
        }

        // The rest of the running period, or as much of it as is wanted.
        const uint32_t toPeriodEnd = v.periodLength > v.phase ? uint32_t{v.periodLength} - v.phase : 1u;
        const uint32_t run = toPeriodEnd < count ? toPeriodEnd : count;
        if (v.periodLength != 0) {
            const uint32_t amplitude = (v.latchedVolume % 16u) * 2u;
            const uint32_t highPart = (uint32_t{v.periodLength} * duty + 500) / 1000;
            const uint8_t high = static_cast<uint8_t>(SilenceLevel + amplitude);
            const uint8_t low = static_cast<uint8_t>(SilenceLevel - amplitude);
            uint32_t highCount = highPart > v.phase ? highPart - v.phase : 0;
            if (highCount > run) highCount = run;
            std::memset(out, high, highCount);
            std::memset(out + highCount, low, run - highCount);
            last = highCount == run ? high : low;
        } else {
            std::memset(out, SilenceLevel, run);
            last = SilenceLevel;
        }
        out += run;
        count -= run;
        AdvanceTicks(v, run, ring, ringSize);
        v.phase = static_cast<uint16_t>(v.phase + run);
        if (v.phase >= v.periodLength) PeriodEnd(v, volume);
    }

    StoreVoice(v);
    return last;
}

} // namespace

void RenderToPlayIndex() {
    // One whole pass when the two already meet, else up to the play position.
    const uint32_t length = Engine.deviceBufferLength;
    uint32_t remaining = (uint32_t{Engine.playIndex} + length - Engine.writeIndex) % length;
    if (remaining == 0) remaining = length;
    while (remaining != 0) {
        const uint32_t toEnd = length - Engine.writeIndex;
        const uint32_t span = remaining < toEnd ? remaining : toEnd;
        Engine.sampleValue = RenderSpan(Engine.deviceBuffer + Engine.writeIndex, span);
        Engine.writeIndex = static_cast<uint16_t>((Engine.writeIndex + span) % length);
        remaining -= span;
    }
}

int32_t Play() {
    if (Engine.status == Closed) return StatusNotOpen;
    RunQuarterCheck();
    DeviceRestart(Engine.deviceHandle);
    Engine.positionQuery.wType = TimeSamples;
    DeviceGetPosition(Engine.deviceHandle, &Engine.positionQuery, sizeof Engine.positionQuery);
    const uint32_t played = Engine.positionQuery.u.sample;

    // The device was told to loop the block DeviceLoopCount times; once it
    // has, hand it over again (reachable only with 1- and 2-sample buffers).
    const float passes = static_cast<float>(static_cast<double>(played) / Engine.deviceBufferLength);
    if (passes >= static_cast<float>(DeviceLoopCount)) PrimeDeviceBuffer();

    Engine.playIndex = static_cast<uint16_t>(played % Engine.deviceBufferLength);
    RenderToPlayIndex();
    Engine.status = Playing;
    return StatusOk;
}

int32_t SetTone(int32_t dutyCode, int32_t volume) {
    if (Engine.status == Closed) return StatusNotOpen;
    Engine.duty = DutyForCode(dutyCode);
    if (volume >= 0 && volume <= 15) Engine.volume = static_cast<uint8_t>(volume);
    return StatusOk;
}

} // namespace zflit
