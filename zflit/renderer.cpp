// The square-wave renderer: one voice, 22050 samples per second, ticks of
// 368 and 367 samples, periods carried to a thousandth of a sample.
#include "engine_state.h"

namespace zflit {

namespace {

constexpr uint32_t ThousandthsPerSecond = SampleRate * 1000;

uint16_t DutyForCode(int32_t dutyCode) {
    switch (dutyCode) {
    case 0: return 125;
    case 1: return 250;
    case 3: return 750;
    default: return 500;
    }
}

// A tick begins: read the coming slot and derive the next period from it.
inline void BeginTick() {
    Engine.tickLength = TickPairLength - Engine.tickLength;
    Engine.tickSampleCounter = 0;
    Engine.periodWhole = 0;
    Engine.periodThousandths = 0;
    uint32_t frequency = Engine.eventRing[Engine.currentSlot];
    if (frequency != 0) {
        if (frequency < MinToneFrequency) frequency = MinToneFrequency;
        if (frequency > MaxToneFrequency) frequency = MaxToneFrequency;
        Engine.periodWhole = static_cast<uint16_t>(SampleRate / frequency);
        Engine.periodThousandths = static_cast<uint16_t>((ThousandthsPerSecond / frequency) % 1000);
    }
    Engine.currentSlot = Engine.currentSlot + 1 < Engine.eventRingSize ? Engine.currentSlot + 1 : 0;
}

// One sample, exactly in the order of the render rule.
inline void RenderStep() {
    Engine.tickSampleCounter = Engine.tickSampleCounter + 1;
    if (Engine.tickSampleCounter >= Engine.tickLength) BeginTick();

    int32_t value = SilenceLevel;
    if (Engine.periodLength != 0) {
        const int32_t amplitude = (Engine.latchedVolume % 16) * 2;
        const uint32_t highPart = (uint32_t{Engine.periodLength} * Engine.duty + 500) / 1000;
        value = Engine.phase < highPart ? SilenceLevel + amplitude : SilenceLevel - amplitude;
    }
    Engine.sampleValue = static_cast<int16_t>(value);

    Engine.phase = Engine.phase + 1;
    if (Engine.phase >= Engine.periodLength) {
        Engine.phase = 0;
        Engine.latchedVolume = Engine.volume;
        Engine.fractionAccumulator = Engine.fractionAccumulator + Engine.periodThousandths;
        Engine.periodLength = Engine.periodWhole + Engine.fractionAccumulator / 1000;
        Engine.fractionAccumulator = Engine.fractionAccumulator % 1000;
    }

    if (Engine.sampleValue < 0) Engine.sampleValue = 0;
    if (Engine.sampleValue > 255) Engine.sampleValue = 255;
    Engine.deviceBuffer[Engine.writeIndex] = static_cast<uint8_t>(Engine.sampleValue);
    Engine.writeIndex = static_cast<uint16_t>((Engine.writeIndex + 1u) % Engine.deviceBufferLength);
}

} // namespace

void RenderToPlayIndex() {
    do {
        RenderStep();
    } while (Engine.writeIndex != Engine.playIndex);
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
