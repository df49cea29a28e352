// Arbitrary bytes as an MML tune: load it, then stream it for many quarters
// of the ring. Every byte string is a valid tune, so nothing may crash or
// hang, and every ReadNextNote must return having produced a note or ended
// the tune, after reading at most the rest of the text and, once, the part
// from the loop mark on.
#include <chrono>
#include <string>

#include "fuzz_support.h"

namespace {

using zflit::Engine;

constexpr int QuartersStreamed = 64; // 16 passes of the ring, 320 s of tune

// The reader state a call starts from, to bound what it may read.
struct ReaderSpot {
    int32_t cursor;
    int32_t loopMark;
};

void CheckAfterRead(const ReaderSpot &before) {
    FUZZ_CHECK(Engine.mmlCursor >= 0 && Engine.mmlCursor <= Engine.mmlLength, "cursor %d of %d", Engine.mmlCursor,
               Engine.mmlLength);
    if (Engine.mmlState == zflit::MmlEnded) {
        FUZZ_CHECK(Engine.currentNote == zflit::RestNote && Engine.noteTicks == 0, "ended with note %d for %d ticks",
                   Engine.currentNote, Engine.noteTicks);
        return;
    }
    FUZZ_CHECK(Engine.mmlState == zflit::MmlRunning, "state %d", Engine.mmlState);
    FUZZ_CHECK(Engine.noteSinceMark == 1, "a note was produced, yet noteSinceMark is %d", Engine.noteSinceMark);
    FUZZ_CHECK(Engine.noteTicks >= 2 && Engine.noteTicks <= 320, "note of %d ticks", Engine.noteTicks);
    FUZZ_CHECK(Engine.tempo >= 40 && Engine.tempo <= 240, "tempo %d", Engine.tempo);
    // The cursor went back at most to a loop mark: either it only moved on,
    // or it now lies past the mark it jumped to.
    if (Engine.mmlCursor < before.cursor) {
        FUZZ_CHECK(Engine.mmlCursor >= Engine.loopMark, "cursor %d went back before the mark %d", Engine.mmlCursor,
                   Engine.loopMark);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FreshLibrary();
    // The first byte picks whether the library is open (a load also works
    // while it is closed, with its slot writes refused).
    const bool open = size > 0 && (data[0] & 1) != 0;
    if (open) FUZZ_CHECK(zFlitOpen(0) == zflit::StatusOk, "open");
    const std::string text(reinterpret_cast<const char *>(data), size); // ends at the first zero byte, as loaded
    FUZZ_CHECK(zFlitSetMml(text.c_str(), static_cast<int32_t>(size)) == zflit::StatusOk, "load");
    FUZZ_CHECK(Engine.mmlLength == static_cast<int32_t>(std::strlen(text.c_str())), "length %d", Engine.mmlLength);

    // The values a slot may hold: silence, or a note's frequency.
    static bool noteFrequency[65536];
    std::memset(noteFrequency, 0, sizeof noteFrequency);
    noteFrequency[0] = true;
    for (int n = 0; n < zflit::NoteCount; ++n) noteFrequency[Engine.noteFrequencyTable[n]] = true;

    // A generous bound on one call's time: a reader that spins for ever,
    // or reads the text over and over, blows through it.
    const auto callBound = std::chrono::milliseconds(200) + std::chrono::microseconds(Engine.mmlLength / 16);
    for (int quarter = 0; quarter < QuartersStreamed; ++quarter) {
        for (int slot = 0; slot < zflit::RingQuarterSlots; ++slot) {
            if (Engine.noteTicksElapsed >= Engine.noteTicks) {
                Engine.noteTicksElapsed = 0;
                if (Engine.mmlState != zflit::MmlRunning) break;
                const ReaderSpot before{Engine.mmlCursor, Engine.loopMark};
                const auto start = std::chrono::steady_clock::now();
                zflit::ReadNextNote();
                FUZZ_CHECK(std::chrono::steady_clock::now() - start < callBound, "ReadNextNote took too long");
                CheckAfterRead(before);
            }
            ++Engine.noteTicksElapsed;
        }
        if (Engine.mmlState != zflit::MmlRunning) break;
        // The library's own filler over the same stream, into the ring.
        zflit::FillSlots((quarter % 4) * zflit::RingQuarterSlots, zflit::RingQuarterSlots);
        if (open) {
            for (int slot = 0; slot < zflit::EventRingSlots; ++slot) {
                const uint16_t f = Engine.eventRing[slot];
                FUZZ_CHECK(noteFrequency[f], "slot %d holds %d Hz, no note's frequency", slot, f);
            }
        }
    }
    zFlitClose();
    return 0;
}
