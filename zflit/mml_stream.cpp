// Streaming: the private copy of a tune, the slot filler that turns its notes
// into one frequency per tick, and the quarter check that keeps the ring
// written one to two quarters ahead of playback.
#include <cstring>

#include "engine_state.h"
#include "heap.h"

namespace zflit {

namespace {
constexpr uint16_t StandInRestTicks = 4; // the rest that stands in while no tune runs
}

void FillSlots(int32_t startSlot, int32_t count) {
    for (int32_t n = 0; n < count; ++n) {
        if (!(Engine.noteTicksElapsed < Engine.noteTicks)) {
            Engine.noteTicksElapsed = 0;
            if (Engine.mmlState == MmlRunning) {
                ReadNextNote();
            } else {
                Engine.currentNote = RestNote;
                Engine.noteTicks = StandInRestTicks;
            }
        }
        const int32_t frequency = Engine.currentNote < NoteCount ? Engine.noteFrequencyTable[Engine.currentNote] : 0;
        SetEvent(startSlot + n, frequency);
        Engine.noteTicksElapsed = Engine.noteTicksElapsed + 1;
    }
}

int32_t SetMml(const char *text, int32_t /*textLength: not read*/) {
    if (text == nullptr) return StatusBadArgument;
    const std::size_t length = std::strlen(text);
    if (length >= static_cast<std::size_t>(INT32_MAX - MmlCopyGranule)) return StatusBadArgument;
    const std::size_t capacity = (length + 1 + MmlCopyGranule - 1) / MmlCopyGranule * MmlCopyGranule;

    // A copy that cannot be had refuses the load; the playing tune goes on.
    void *copy = Engine.mmlTextBuffer == nullptr ? HeapAllocateZeroed(capacity)
                                                 : HeapResize(Engine.mmlTextBuffer, capacity);
    if (copy == nullptr) return StatusBadArgument;
    Engine.mmlTextBuffer = static_cast<uint8_t *>(copy);
    std::memcpy(Engine.mmlTextBuffer, text, length + 1);

    Engine.mmlText = Engine.mmlTextBuffer;
    Engine.mmlLength = static_cast<int32_t>(length);
    Engine.mmlCursor = 0;
    Engine.tempo = 120;
    Engine.octave = 4;
    Engine.defaultLength = 4;
    Engine.noteTicksElapsed = 0;
    Engine.noteTicks = 0;
    Engine.loopMark = 0;
    Engine.noteSinceMark = 0;
    ComputeLengthTable();
    Engine.mmlState = MmlRunning;
    FillSlots(0, MmlPrefillSlots);
    Engine.lastFilledQuarter = 0;
    return StatusOk;
}

void RunQuarterCheck() {
    const int32_t slot = GetPos();
    const int32_t quarter = ((slot + 1) % EventRingSlots) / RingQuarterSlots;
    Engine.currentQuarter = quarter;
    if (quarter != Engine.lastFilledQuarter) FillSlots((quarter + 1) * RingQuarterSlots, RingQuarterSlots);
    Engine.lastFilledQuarter = quarter;
}

} // namespace zflit
