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
// record directly would reload every field after each store. The last
// division is remembered too: held notes read the same frequency tick after
// tick.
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
    uint32_t dividedFrequency; // 0: nothing divided yet
    uint16_t dividedWhole;
    uint16_t dividedThousandths;
    uint32_t tickFrequency;    // what the running tick read, clamped; UnknownFrequency before one is begun
};

constexpr uint32_t UnknownFrequency = 0xFFFFFFFF;

inline uint32_t ClampedFrequency(uint32_t frequency) {
    if (frequency == 0) return 0;
    if (frequency < MinToneFrequency) return MinToneFrequency;
    if (frequency > MaxToneFrequency) return MaxToneFrequency;
    return frequency;
}

inline VoiceRegisters LoadVoice() {
    return {Engine.tickSampleCounter, Engine.tickLength,   Engine.currentSlot,
            Engine.phase,             Engine.periodLength, Engine.latchedVolume,
            Engine.periodWhole,       Engine.fractionAccumulator, Engine.periodThousandths,
            0, 0, 0, UnknownFrequency};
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
    const uint32_t frequency = ClampedFrequency(ring[v.currentSlot]);
    v.tickFrequency = frequency;
    if (frequency != 0) {
        if (frequency != v.dividedFrequency) {
            // One division: 22050 div f is (22050000 div f) div 1000.
            const uint32_t thousandthsPerPeriod = ThousandthsPerSecond / frequency;
            v.dividedFrequency = frequency;
            v.dividedWhole = static_cast<uint16_t>(thousandthsPerPeriod / 1000);
            v.dividedThousandths = static_cast<uint16_t>(thousandthsPerPeriod % 1000);
        }
        v.periodWhole = v.dividedWhole;
        v.periodThousandths = v.dividedThousandths;
    }
    v.currentSlot = static_cast<uint16_t>(v.currentSlot + 1 < ringSize ? v.currentSlot + 1 : 0);
}

// The clamped frequency of the slot before `currentSlot`, if it gives the
// running tick's period; UnknownFrequency if that slot has been rewritten.
inline uint32_t FrequencyOfRunningTick(const VoiceRegisters &v, const uint16_t *ring, uint16_t ringSize) {
    const uint32_t frequency = ClampedFrequency(ring[v.currentSlot != 0 ? v.currentSlot - 1 : ringSize - 1]);
    const uint32_t thousandthsPerPeriod = frequency != 0 ? ThousandthsPerSecond / frequency : 0;
    const uint32_t whole = thousandthsPerPeriod / 1000, thousandths = thousandthsPerPeriod % 1000;
    return whole == v.periodWhole && thousandths == v.periodThousandths ? frequency : UnknownFrequency;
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

inline uint32_t HighPart(uint32_t periodLength, uint32_t duty) { return (periodLength * duty + 500) / 1000; }

#if defined(__GNUC__)
// `Width` samples stored with one vector store: one level throughout, or a
// whole short period (its high part, then low) followed by low samples. A
// vector value stays in a register across the loops (a plain copy of 32
// bytes would also be split into two 16-byte stores).
typedef uint8_t Block16 __attribute__((vector_size(16), may_alias, aligned(1)));
typedef uint8_t Block32 __attribute__((vector_size(32), may_alias, aligned(1)));
template <uint32_t Width> struct BlockOf;
template <> struct BlockOf<16> { typedef Block16 Type; };
template <> struct BlockOf<32> { typedef Block32 Type; };

template <uint32_t Width> struct LevelPattern {
    typename BlockOf<Width>::Type block;
};

template <uint32_t Width> inline void StorePattern(uint8_t *out, const LevelPattern<Width> &pattern) {
    *reinterpret_cast<typename BlockOf<Width>::Type *>(out) = pattern.block;
}

template <uint32_t Width> inline LevelPattern<Width> PatternFromBytes(const uint8_t *bytes) {
    LevelPattern<Width> pattern;
    std::memcpy(&pattern.block, bytes, Width);
    return pattern;
}

template <uint32_t Width> inline LevelPattern<Width> LoadPattern(const uint8_t *in) {
    return {*reinterpret_cast<const typename BlockOf<Width>::Type *>(in)};
}
#else
template <uint32_t Width> struct LevelPattern {
    uint8_t bytes[Width];
};

template <uint32_t Width> inline void StorePattern(uint8_t *out, const LevelPattern<Width> &pattern) {
    std::memcpy(out, pattern.bytes, Width);
}

template <uint32_t Width> inline LevelPattern<Width> PatternFromBytes(const uint8_t *bytes) {
    LevelPattern<Width> pattern;
    std::memcpy(pattern.bytes, bytes, Width);
    return pattern;
}

template <uint32_t Width> inline LevelPattern<Width> LoadPattern(const uint8_t *in) { return PatternFromBytes<Width>(in); }
#endif

template <uint32_t Width> inline LevelPattern<Width> PatternOf(uint8_t level) {
    uint8_t bytes[Width];
    std::memset(bytes, level, Width);
    return PatternFromBytes<Width>(bytes);
}

template <uint32_t Width> inline LevelPattern<Width> ShortPeriodPattern(uint32_t highPart, uint8_t high, uint8_t low) {
    uint8_t bytes[Width];
    std::memset(bytes, low, Width);
    std::memset(bytes, high, highPart < Width ? highPart : Width);
    return PatternFromBytes<Width>(bytes);
}

// Writes `count` samples of `pattern`'s level, and up to Width - 1 more after
// them: the caller makes sure those lie inside the span and are written again.
template <uint32_t Width> inline void FillOverlapping(uint8_t *out, const LevelPattern<Width> &pattern, uint32_t count) {
    for (uint32_t i = 0; i < count; i += Width) StorePattern(out + i, pattern);
}

// The two period lengths a tick can give, `whole` and one longer, with their
// high parts and, when short, their whole patterns.
template <uint32_t Width> struct TickPeriods {
    uint32_t whole;
    uint32_t thousandths;
    uint32_t highParts[2];
    LevelPattern<Width> patterns[2];
};

template <uint32_t Width>
inline void TakeTickPeriods(TickPeriods<Width> &periods, const VoiceRegisters &v, uint32_t duty, uint8_t high,
                            uint8_t low) {
    periods.whole = v.periodWhole;
    periods.thousandths = v.periodThousandths;
    periods.highParts[0] = HighPart(periods.whole, duty);
    periods.highParts[1] = HighPart(periods.whole + 1, duty);
    if (periods.whole <= Width) {
        periods.patterns[0] = ShortPeriodPattern<Width>(periods.highParts[0], high, low);
        periods.patterns[1] = ShortPeriodPattern<Width>(periods.highParts[1], high, low);
    }
}

// Writes one period of `length` samples whose high part is `highPart`.
template <uint32_t Width>
inline void WritePeriod(uint8_t *out, uint32_t length, uint32_t highPart, const TickPeriods<Width> &periods,
                        const LevelPattern<Width> &high, const LevelPattern<Width> &low) {
    const uint32_t longer = length - periods.whole;
    if (length <= Width && longer <= 1) {
        StorePattern(out, periods.patterns[longer]);
    } else if (highPart <= Width && length - highPart <= Width) {
        StorePattern(out, high);
        StorePattern(out + highPart, low);
    } else {
        FillOverlapping(out, high, highPart);
        FillOverlapping(out + highPart, low, length - highPart);
    }
}

// The period lengths of a stretch without tick starts. The accumulator is
// carried unreduced, so that each period's carry comes from a division by a
// constant rather than a chain of compares.
struct PeriodCarry {
    uint32_t length;
    uint32_t highPart;
    uint32_t accumulated;
    uint32_t carried; // accumulated div 1000 so far
    uint32_t whole;
    uint32_t thousandths;
    uint32_t highOfWhole;
    uint32_t highOfLonger;
};

inline void NextPeriod(PeriodCarry &c) {
    c.accumulated += c.thousandths;
    const uint32_t carriedNow = c.accumulated / 1000;
    const uint32_t carry = carriedNow - c.carried; // 0 or 1: both parts are below 1000
    c.carried = carriedNow;
    c.length = c.whole + carry;
    c.highPart = carry != 0 ? c.highOfLonger : c.highOfWhole;
}

// A steady tone's periods come round again once the thousandths do: after
// 1000 / gcd(thousandths, 1000) periods, whose samples add up to the same
// count wherever the count starts. Gives that count when it is at most
// MaxRepeat samples, else 0.
constexpr uint32_t MaxRepeat = 256;

inline uint32_t RepeatSamples(uint32_t whole, uint32_t thousandths) {
    uint32_t a = thousandths, b = 1000;
    while (a != 0) {
        const uint32_t rest = b % a;
        b = a;
        a = rest;
    }
    const uint32_t periods = 1000 / b;
    const uint32_t samples = periods * whole + periods * thousandths / 1000;
    return samples <= MaxRepeat ? samples : 0;
}

// Whole periods, starting at phase 0 with the volume latched, for as long as
// each ends at least Width samples before the end of the span (room for the
// overlapping stores). Between two tick starts every period is `whole` or
// one more samples long, so a period is one store or two fills; ticks that
// begin inside a period only change what its period end loads. Stops at
// silence. Returns the samples written.
template <uint32_t Width>
inline uint32_t RenderWholePeriods(VoiceRegisters &v, uint8_t *out, uint32_t count, uint32_t duty,
                                   const uint16_t *ring, uint16_t ringSize) {
    if (count < Width) return 0;
    const uint32_t limit = count - (Width - 1);
    const uint32_t amplitude = (v.latchedVolume % 16u) * 2u;
    const uint8_t highLevel = static_cast<uint8_t>(SilenceLevel + amplitude);
    const uint8_t lowLevel = static_cast<uint8_t>(SilenceLevel - amplitude);
    const LevelPattern<Width> high = PatternOf<Width>(highLevel);
    const LevelPattern<Width> low = PatternOf<Width>(lowLevel);

    TickPeriods<Width> periods{};
    TakeTickPeriods(periods, v, duty, highLevel, lowLevel);

    uint32_t length = v.periodLength;
    uint32_t fraction = v.fractionAccumulator;
    // Index (1-based, from `out`) of the sample that begins the next tick.
    uint32_t tickAt = SamplesToTick(v);
    uint32_t done = 0;
    // A coming tick that reads the running tick's frequency changes nothing,
    // so the periods run on through it. Before this span has begun a tick,
    // that frequency is taken from the slot the running tick read, if the
    // ring still shows it there.
    if (v.tickFrequency == UnknownFrequency) v.tickFrequency = FrequencyOfRunningTick(v, ring, ringSize);
    while (length != 0 && done + length <= limit) {
        // The periods that end before the next tick start that brings
        // another frequency.
        uint32_t changeAt = tickAt;
        {
            uint32_t slot = v.currentSlot, nextTickLength = TickPairLength - v.tickLength;
            while (changeAt <= limit && ClampedFrequency(ring[slot]) == v.tickFrequency) {
                changeAt += nextTickLength;
                nextTickLength = TickPairLength - nextTickLength;
                slot = slot + 1 < ringSize ? slot + 1 : 0;
            }
        }
        const uint32_t stop = changeAt - 1 < limit ? changeAt - 1 : limit;
        // Plain locals, so that they stay in registers across the stores.
        PeriodCarry c{length, HighPart(length, duty), fraction, 0, periods.whole, periods.thousandths,
                      periods.highParts[0], periods.highParts[1]};
        if (stop - done >= 4 * MaxRepeat && c.whole != 0) {
            // A long stretch of a tone whose periods come round within
            // MaxRepeat samples: once one round (or enough of them for a
            // store's width) is written, the rest is a copy of it.
            const uint32_t repeat = RepeatSamples(c.whole, c.thousandths);
            if (repeat != 0) {
                const uint32_t distance = repeat * ((Width + repeat - 1) / repeat); // at least one store
                // The first period may still have an earlier tick's length.
                if (c.length - c.whole > 1) {
                    WritePeriod(out + done, c.length, c.highPart, periods, high, low);
                    done += c.length;
                    NextPeriod(c);
                }
                const uint32_t regularFrom = done;
                while (done - regularFrom < distance) {
                    WritePeriod(out + done, c.length, c.highPart, periods, high, low);
                    done += c.length;
                    NextPeriod(c);
                }
                // Whole rounds only, so that the copy ends on a period end
                // with the period state it began with. Each step copies from
                // as far back as the rounds written allow, doubling the
                // distance, so that the loads read what was stored long
                // before rather than what is still on its way to memory.
                uint32_t remaining = (stop - done) / repeat * repeat;
                while (remaining != 0) {
                    const uint32_t back = (done - regularFrom) / repeat * repeat;
                    const uint32_t step = back < remaining ? back : remaining;
                    for (uint32_t i = 0; i < step; i += Width) {
                        StorePattern(out + done + i, LoadPattern<Width>(out + done + i - back));
                    }
                    done += step;
                    remaining -= step;
                }
            }
        }
        if (c.whole > Width && c.highOfLonger <= Width && c.whole + 1 - c.highOfWhole <= Width) {
            // Periods of Width + 1 to 2 x Width samples: two stores each.
            // The first may still have an earlier tick's length.
            if (c.length - c.whole > 1 && done + c.length <= stop) {
                WritePeriod(out + done, c.length, c.highPart, periods, high, low);
                done += c.length;
                NextPeriod(c);
            }
            while (done + c.length <= stop) {
                StorePattern(out + done, high);
                StorePattern(out + done + c.highPart, low);
                done += c.length;
                NextPeriod(c);
            }
        }
        // (A period is never 0 long here: a silent tick ends the stretch
        // before; the test only keeps a mistake from looping for ever.)
        while (c.length != 0 && done + c.length <= stop) {
            WritePeriod(out + done, c.length, c.highPart, periods, high, low);
            done += c.length;
            NextPeriod(c);
        }
        length = c.length;
        const uint32_t highPart = c.highPart;
        fraction = c.accumulated - c.carried * 1000;
        // The ticks passed on the way read the running frequency again.
        while (tickAt <= done) {
            BeginTick(v, ring, ringSize);
            tickAt += v.tickLength;
        }
        if (length == 0 || done + length > limit) break;

        // The period that holds the tick start: its end loads the new tick's
        // period.
        WritePeriod(out + done, length, highPart, periods, high, low);
        done += length;
        // A tick is 1 to 734 samples long here (the entry condition), so
        // this ends.
        do {
            BeginTick(v, ring, ringSize);
            tickAt += v.tickLength;
        } while (tickAt <= done);
        if (v.periodWhole != periods.whole || v.periodThousandths != periods.thousandths) {
            TakeTickPeriods(periods, v, duty, highLevel, lowLevel);
        }
        fraction += periods.thousandths;
        const uint32_t carry = fraction >= 1000 ? 1 : 0;
        fraction -= carry * 1000;
        length = periods.whole + carry;
    }
    if (done != 0) {
        v.tickSampleCounter = static_cast<uint16_t>(v.tickLength - (tickAt - done));
        v.periodLength = static_cast<uint16_t>(length);
        v.fractionAccumulator = static_cast<uint16_t>(fraction);
    }
    return done;
}

// Renders `count` consecutive samples into `out` (no wrap inside) and
// returns the last one's value.
template <uint32_t Width>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline uint8_t RenderSpanWith(uint8_t *out, uint32_t count) {
    VoiceRegisters v = LoadVoice();
    const uint16_t *ring = Engine.eventRing;
    const uint16_t ringSize = Engine.eventRingSize;
    const uint8_t volume = Engine.volume;
    const uint32_t duty = Engine.duty;
    uint8_t last = SilenceLevel;

    while (count != 0) {
        if (v.periodLength == 0 && v.periodWhole == 0 && v.periodThousandths == 0 && v.fractionAccumulator < 1000) {
            // Silence: every sample is 128 and a period end that loads
            // nothing, until a tick brings a tone, whose own period end then
            // takes the new period up. Silent ticks in a row make one run.
            uint32_t run = 0;
            for (;;) {
                const uint32_t toTick = SamplesToTick(v);
                if (toTick > count - run) {
                    v.tickSampleCounter = static_cast<uint16_t>(v.tickSampleCounter + (count - run));
                    run = count;
                    break;
                }
                run += toTick;
                BeginTick(v, ring, ringSize);
                if (v.periodWhole != 0 || v.periodThousandths != 0 || run == count) break;
            }
            std::memset(out, SilenceLevel, run);
            out += run;
            count -= run;
            last = SilenceLevel;
            PeriodEnd(v, volume);
            continue;
        }

        // The states that playing reaches; anything else goes the long way.
        if (v.phase == 0 && v.periodLength != 0 && v.latchedVolume == volume && v.periodThousandths < 1000 &&
            v.fractionAccumulator < 1000 && v.tickSampleCounter < v.tickLength && v.tickLength < TickPairLength) {
            const uint32_t done = RenderWholePeriods<Width>(v, out, count, duty, ring, ringSize);
            if (done != 0) {
                out += done;
                count -= done;
                last = out[-1];
                continue;
            }
        }

        // The rest of the running period, or as much of it as is wanted.
        const uint32_t toPeriodEnd = v.periodLength > v.phase ? uint32_t{v.periodLength} - v.phase : 1u;
        const uint32_t run = toPeriodEnd < count ? toPeriodEnd : count;
        if (v.periodLength != 0) {
            const uint32_t amplitude = (v.latchedVolume % 16u) * 2u;
            const uint32_t highPart = HighPart(v.periodLength, duty);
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

uint8_t RenderSpan(uint8_t *out, uint32_t count) { return RenderSpanWith<16>(out, count); }

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same with 32-byte stores, where the processor has them.
__attribute__((target("avx2"))) uint8_t RenderSpanWide(uint8_t *out, uint32_t count) {
    return RenderSpanWith<32>(out, count);
}

bool HasWideStores() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
uint8_t RenderSpanWide(uint8_t *out, uint32_t count) { return RenderSpanWith<16>(out, count); }
bool HasWideStores() { return false; }
#endif

} // namespace

void RenderToPlayIndex() {
    // One whole pass when the two already meet, else up to the play position.
    const uint32_t length = Engine.deviceBufferLength;
    uint32_t remaining = (uint32_t{Engine.playIndex} + length - Engine.writeIndex) % length;
    if (remaining == 0) remaining = length;
    const bool wide = HasWideStores();
    while (remaining != 0) {
        const uint32_t toEnd = length - Engine.writeIndex;
        const uint32_t span = remaining < toEnd ? remaining : toEnd;
        uint8_t *out = Engine.deviceBuffer + Engine.writeIndex;
        Engine.sampleValue = wide ? RenderSpanWide(out, span) : RenderSpan(out, span);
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
