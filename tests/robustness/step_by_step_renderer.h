// The render rule, one sample at a time, exactly in its order of steps: the
// reference that the fast renderer must match byte for byte. It acts on the
// engine's own record, so a test can run both on the same state.
#pragma once

#include "engine_state.h"

namespace reference {

inline void RenderStep() {
    using namespace zflit;
    EngineState &e = Engine;
    // 1. Tick clock.
    e.tickSampleCounter = static_cast<uint16_t>(e.tickSampleCounter + 1);
    if (e.tickSampleCounter >= e.tickLength) {
        e.tickLength = static_cast<uint16_t>(TickPairLength - e.tickLength);
        e.tickSampleCounter = 0;
        e.periodWhole = 0;
        e.periodThousandths = 0;
        uint32_t f = e.eventRing[e.currentSlot];
        if (f != 0) {
            if (f < MinToneFrequency) f = MinToneFrequency;
            if (f > MaxToneFrequency) f = MaxToneFrequency;
            e.periodWhole = static_cast<uint16_t>(22050 / f);
            e.periodThousandths = static_cast<uint16_t>((22050000 / f) % 1000);
        }
        e.currentSlot = static_cast<uint16_t>(e.currentSlot + 1 < e.eventRingSize ? e.currentSlot + 1 : 0);
    }
    // 2. Wave value.
    e.sampleValue = 128;
    if (e.periodLength != 0) {
        const int32_t a = (e.latchedVolume % 16) * 2;
        const uint32_t t = (uint32_t{e.periodLength} * e.duty + 500) / 1000;
        e.sampleValue = static_cast<int16_t>(e.phase < t ? 128 + a : 128 - a);
    }
    // 3. Phase.
    e.phase = static_cast<uint16_t>(e.phase + 1);
    // 4. Period end.
    if (e.phase >= e.periodLength) {
        e.phase = 0;
        e.latchedVolume = e.volume;
        e.fractionAccumulator = static_cast<uint16_t>(e.fractionAccumulator + e.periodThousandths);
        e.periodLength = static_cast<uint16_t>(e.periodWhole + e.fractionAccumulator / 1000);
        e.fractionAccumulator = static_cast<uint16_t>(e.fractionAccumulator % 1000);
    }
    // 5. Clamp. 6. Store. 7. Advance.
    if (e.sampleValue < 0) e.sampleValue = 0;
    if (e.sampleValue > 255) e.sampleValue = 255;
    e.deviceBuffer[e.writeIndex] = static_cast<uint8_t>(e.sampleValue);
    e.writeIndex = static_cast<uint16_t>((e.writeIndex + 1u) % e.deviceBufferLength);
}

// Step 7 of zFlitPlay: once, then on while the write position differs from
// the play position.
inline void RenderToPlayIndex() {
    do {
        RenderStep();
    } while (zflit::Engine.writeIndex != zflit::Engine.playIndex);
}

} // namespace reference
