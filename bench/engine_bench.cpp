// The engine's speed beside the machine's own limit, in one run: samples per
// second that zFlitPlay renders on the simulated device, the same bytes
// filled by memset, and their ratio; the streaming path's slots per second;
// and the cost of loading a 64 KiB tune.
//
//   zflit_bench                      everything, then the ratio table
//   zflit_bench --benchmark_filter=Render   (any Google Benchmark flag)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine_state.h"
#include "zflit.h"
#include "zflit_sim.h"
#include "tests/robustness/step_by_step_renderer.h"
#include "zflittest/demo_tune.h"

namespace {

using zflit::Engine;

void FreshLibrary(int bufferLength) {
    zFlitClose();
    std::memset(static_cast<void *>(&Engine), 0, sizeof Engine);
    zFlitSimSetDeviceCount(1);
    zFlitSimSetOpenFails(0);
    zFlitOpen(bufferLength);
}

// A held tone of `frequency` Hz for as long as the benchmark runs. The
// quarter check rewrites a quarter of the ring every 300 ticks, so the tone
// comes from a looping one-note tune, as in real play; the note's table
// entry is set to the wanted frequency (440 and 12417 are no table notes).
void HoldTone(int frequency) {
    Engine.noteFrequencyTable[36] = static_cast<uint16_t>(frequency);
    zFlitSetMml("[ C1 ]", 6);
}

// The device's count stays put, so each zFlitPlay finds the write position
// at the play position and renders one whole pass: the render path at full
// speed, with the quarter check and the device calls of every poll.
void RenderPasses(benchmark::State &state) {
    for (auto _ : state) {
        zFlitPlay();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Engine.deviceBufferLength);
    state.SetBytesProcessed(state.iterations() * Engine.deviceBufferLength);
}

void BM_RenderSilence(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    zFlitSetMml("", 0); // no tune: every quarter is written silent
    RenderPasses(state);
}

void BM_RenderTone440(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    HoldTone(440);
    RenderPasses(state);
}

// 12417 Hz: periods of one and two samples, the most events per sample.
void BM_RenderToneHighest(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    HoldTone(12417);
    RenderPasses(state);
}

// The demo tune streamed from MML, with the two test-program effects laid
// over it now and then.
void BM_RenderDemoWithEffects(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    const std::string tune = zflittest::DemoTuneText();
    zFlitSetMml(tune.c_str(), static_cast<int32_t>(tune.size()));
    static const int32_t Se2[12] = {988, 988, 988, 988, 0, 0, 1975, 1975, 1975, 1975, 0, 0};
    static const int32_t Se1[4] = {440, 220, 110, 55};
    int64_t polls = 0;
    for (auto _ : state) {
        if (++polls % 16 == 0) {
            zFlitSetSe(Se2, 12);
        } else if (polls % 16 == 8) {
            int32_t slot = zFlitGetPos();
            for (int32_t f : Se1) zFlitSetEvent(slot, f), slot += 2;
        }
        zFlitPlay();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Engine.deviceBufferLength);
    state.SetBytesProcessed(state.iterations() * Engine.deviceBufferLength);
}

// The step-by-step rule itself (the reference of the render equivalence
// test), one whole pass of the held 440 Hz tone at a time: what rendering
// in runs gained.
void BM_StepByStepTone440(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    HoldTone(440);
    zFlitPlay();
    for (auto _ : state) {
        Engine.playIndex = Engine.writeIndex;
        reference::RenderToPlayIndex();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Engine.deviceBufferLength);
    state.SetBytesProcessed(state.iterations() * Engine.deviceBufferLength);
}

// The machine's limit for the same work: the same buffer, the same number of
// bytes, one memset.
void BM_MemsetBuffer(benchmark::State &state) {
    FreshLibrary(static_cast<int>(state.range(0)));
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(Engine.deviceBuffer, value++, Engine.deviceBufferLength);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Engine.deviceBufferLength);
    state.SetBytesProcessed(state.iterations() * Engine.deviceBufferLength);
}

// FillSlots for one quarter of the ring (300 slots) at a time.
void FillQuarters(benchmark::State &state, const std::string &tune) {
    FreshLibrary(0);
    zFlitSetMml(tune.c_str(), static_cast<int32_t>(tune.size()));
    for (auto _ : state) {
        zflit::FillSlots(600, zflit::RingQuarterSlots);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * zflit::RingQuarterSlots);
    state.counters["slots/s"] = benchmark::Counter(static_cast<double>(state.iterations() * zflit::RingQuarterSlots),
                                                   benchmark::Counter::kIsRate);
}

void BM_FillSlotsDemo(benchmark::State &state) { FillQuarters(state, zflittest::DemoTuneText()); }
void BM_FillSlotsLongNotes(benchmark::State &state) { FillQuarters(state, "T40 L1 [ O3 C D E F G A B ]"); }

// ReadNextNote alone: notes per second, and the slots those notes fill.
void ReadNotes(benchmark::State &state, const std::string &tune) {
    FreshLibrary(0);
    zFlitSetMml(tune.c_str(), static_cast<int32_t>(tune.size()));
    int64_t slots = 0;
    for (auto _ : state) {
        zflit::ReadNextNote();
        slots += Engine.noteTicks;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["slots/s"] = benchmark::Counter(static_cast<double>(slots), benchmark::Counter::kIsRate);
}

void BM_ReadNextNoteDemo(benchmark::State &state) { ReadNotes(state, zflittest::DemoTuneText()); }
void BM_ReadNextNoteLongNotes(benchmark::State &state) { ReadNotes(state, "T40 L1 [ O3 C D E F G A B ]"); }

// One zFlitSetMml of a 64 KiB text: copy, reader reset and the 600-slot
// pre-fill.
void BM_SetMml64KiB(benchmark::State &state) {
    FreshLibrary(0);
    const std::string demo = zflittest::DemoTuneText();
    std::string text;
    while (text.size() + demo.size() < 65535) text += demo;
    text.append(65535 - text.size(), ' ');
    for (auto _ : state) {
        zFlitSetMml(text.c_str(), static_cast<int32_t>(text.size()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

constexpr int64_t DefaultLength = 4096, LongestLength = 32768;
BENCHMARK(BM_RenderSilence)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_RenderTone440)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_RenderToneHighest)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_RenderDemoWithEffects)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_StepByStepTone440)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_MemsetBuffer)->Arg(DefaultLength)->Arg(LongestLength);
BENCHMARK(BM_FillSlotsDemo);
BENCHMARK(BM_FillSlotsLongNotes);
BENCHMARK(BM_ReadNextNoteDemo);
BENCHMARK(BM_ReadNextNoteLongNotes);
BENCHMARK(BM_SetMml64KiB);

// Prints the usual table, then each render figure as a multiple of the
// memset of the same buffer measured in this run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            nanosecondsPerPass_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nrender time / memset time of the same buffer (1.0 = the machine's limit)\n");
        for (const char *render : {"BM_RenderSilence", "BM_RenderTone440", "BM_RenderToneHighest",
                                   "BM_RenderDemoWithEffects", "BM_StepByStepTone440"}) {
            for (int64_t length : {DefaultLength, LongestLength}) {
                const std::string suffix = "/" + std::to_string(length);
                const auto r = nanosecondsPerPass_.find(render + suffix);
                const auto m = nanosecondsPerPass_.find("BM_MemsetBuffer" + suffix);
                if (r == nanosecondsPerPass_.end() || m == nanosecondsPerPass_.end() || m->second <= 0) continue;
                std::printf("  %-26s %6lld samples  %8.2fx\n", render + 3, static_cast<long long>(length),
                            r->second / m->second);
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> nanosecondsPerPass_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    zFlitClose();
    return 0;
}
