// Opening, re-opening, closing, resetting and pausing the library, the note
// table, the primed block, and what happens when memory runs out.
#include "whitebox.h"

#include <algorithm>

namespace whitebox {
namespace {

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
#else
extern "C" int32_t DllMain(void *module, uint32_t reason, void *reserved);
#endif

using Lifecycle = Engine;

// 128 is the middle level of unsigned 8-bit samples. The check for an empty vector matters because
// all_of is true for no samples, which would let a device that played nothing pass as silent.
bool AllSilent(const std::vector<uint8_t> &samples) {
    return !samples.empty() && std::all_of(samples.begin(), samples.end(), [](uint8_t s) { return s == 128; });
}

TEST_F(Lifecycle, OpenTakesBufferLengthsFromOneTo32768AndZeroMeansTheDefault) {
    const struct { int32_t requested; int32_t status; uint16_t length; } cases[] = {
        {0, StatusOk, 4096}, {1, StatusOk, 1}, {8192, StatusOk, 8192}, {32768, StatusOk, 32768},
    };
    for (const auto &c : cases) {
        // Each length needs a fresh engine, otherwise every case after the first would test a
        // re-open instead of a first open.
        Fresh();
        EXPECT_EQ(zFlitOpen(c.requested), c.status) << c.requested;
        EXPECT_EQ(E().deviceBufferLength, c.length) << c.requested;
        EXPECT_EQ(E().status, zflit::Ready);
        EXPECT_EQ(zFlitSimState(), 2) << "the device plays the primed block";
        EXPECT_TRUE(AllSilent(Advance(c.length))) << c.requested;
    }
}

TEST_F(Lifecycle, OutOfRangeLengthsAreRefusedAndChangeNothingAlsoOnAnOpenLibrary) {
    // -1 and 32769 are the nearest values outside the accepted range of 0 to 32768.
    for (int32_t bad : {-1, 32769, INT32_MIN, INT32_MAX}) {
        Fresh();
        const int opens = Calls("open");
        EXPECT_EQ(zFlitOpen(bad), StatusBadArgument);
        EXPECT_EQ(E().status, zflit::Closed);
        EXPECT_EQ(E().deviceBuffer, nullptr);
        EXPECT_EQ(E().eventRing, nullptr);
        EXPECT_EQ(E().deviceBufferLength, 0);
        EXPECT_EQ(Calls("open"), opens);
        EXPECT_EQ(zFlitSimState(), 0);
    }
    Fresh();
    ASSERT_EQ(zFlitOpen(100), StatusOk);
    zFlitSetEvent(0, 440);
    zFlitPlay();
    // A successful re-open resets the device, so an unchanged reset count shows that the length is
    // checked before the device is touched.
    const int resets = Calls("reset");
    EXPECT_EQ(zFlitOpen(32769), StatusBadArgument);
    EXPECT_EQ(zFlitOpen(-1), StatusBadArgument);
    EXPECT_EQ(Calls("reset"), resets) << "the device was not touched";
    EXPECT_EQ(E().status, zflit::Playing);
    EXPECT_EQ(E().deviceBufferLength, 100);
    EXPECT_EQ(zFlitSimState(), 2);
}

TEST_F(Lifecycle, NoOutputDeviceFailsBeforeAnythingIsAllocated) {
    // The device count is checked first, ahead of the length and of both allocations, which is why
    // the buffers and the stored length keep their initial values.
    zFlitSimSetDeviceCount(0);
    EXPECT_EQ(zFlitOpen(0), StatusNoDevice);
    EXPECT_EQ(E().deviceBuffer, nullptr);
    EXPECT_EQ(E().eventRing, nullptr);
    EXPECT_EQ(E().deviceBufferLength, 0);
    EXPECT_EQ(E().status, zflit::Closed);
    // A length check comes after the device count: -1 is also "no device".
    EXPECT_EQ(zFlitOpen(-1), StatusNoDevice);
}

TEST_F(Lifecycle, DeviceThatWillNotOpenLeavesBothBuffersForTheNextOpenAndForClose) {
    zFlitSimSetOpenFails(1);
    // The device is opened after both buffers are allocated. When it fails, the buffers and their
    // sizes stay in the state while the status remains Closed, so a buffer pointer that is not
    // null does not mean the library is open.
    EXPECT_EQ(zFlitOpen(512), StatusNoDevice);
    EXPECT_EQ(E().status, zflit::Closed);
    EXPECT_EQ(E().deviceHandle, nullptr);
    ASSERT_NE(E().deviceBuffer, nullptr);
    ASSERT_NE(E().eventRing, nullptr);
    EXPECT_EQ(E().deviceBufferLength, 512);
    EXPECT_EQ(E().eventRingSize, 1200);
    EXPECT_EQ(LiveHeapBlocks(), 2);
    EXPECT_EQ(zFlitSetEvent(0, 440), StatusNotOpen) << "still closed";

    zFlitSimSetOpenFails(0);
    // The next open has to resize the blocks that were left. Allocating new ones without freeing
    // them would show up as more than two live blocks.
    EXPECT_EQ(zFlitOpen(256), StatusOk);
    EXPECT_EQ(LiveHeapBlocks(), 2) << "the same two blocks, resized";
    EXPECT_EQ(E().deviceBufferLength, 256);

    Fresh();
    zFlitSimSetOpenFails(1);
    EXPECT_EQ(zFlitOpen(512), StatusNoDevice);
    // The status is already Closed here, so zFlitClose cannot use it as a reason to return early:
    // the two buffers would leak.
    EXPECT_EQ(zFlitClose(), StatusOk);
    EXPECT_EQ(LiveHeapBlocks(), 0) << "close frees what the failed open left";
    EXPECT_EQ(E().deviceBuffer, nullptr);
    EXPECT_EQ(E().eventRing, nullptr);
}

TEST_F(Lifecycle, ReopenReusesTheDeviceRestoresDefaultsAndKeepsTheRing) {
    ASSERT_EQ(zFlitOpen(1000), StatusOk);
    zFlitSetEvent(7, 440);
    zFlitSetEvent(1199, 3000);
    zFlitSetTone(0, 3);
    HostLoop(3, 1000);
    // Makes sure playback has really left slot 0, otherwise the check for a rewind below would
    // prove nothing.
    ASSERT_NE(E().currentSlot, 0);
    const int opens = Calls("open");

    EXPECT_EQ(zFlitOpen(2000), StatusOk);
    EXPECT_EQ(Calls("open"), opens) << "the open device is used again";
    EXPECT_EQ(E().status, zflit::Ready);
    EXPECT_EQ(E().currentSlot, 0);
    EXPECT_EQ(E().volume, 10);
    EXPECT_EQ(E().duty, 500);
    // Re-opening keeps the tune that was written but not the tone: volume and duty go back to 10
    // and 500 whatever zFlitSetTone left there.
    EXPECT_EQ(E().eventRing[7], 440);
    EXPECT_EQ(E().eventRing[1199], 3000);
    EXPECT_EQ(zFlitSimGetCount(), 0u);
    EXPECT_TRUE(AllSilent(Advance(2000))) << "re-primed: silence from index 0";
}

// The rule kept here is writeIndex < deviceBufferLength. An index left over from a longer buffer
// would make the next render write past the end of the shorter one.
TEST_F(Lifecycle, AShorterBufferBringsTheWritePositionBackToZeroALongerOneKeepsIt) {
    ASSERT_EQ(zFlitOpen(4096), StatusOk);
    zFlitPlay();
    zFlitSimAdvance(1000);
    zFlitPlay();
    // The second poll renders up to the device's play position, so advancing by 1000 samples
    // leaves the write position at 1000.
    ASSERT_EQ(E().writeIndex, 1000);

    ASSERT_EQ(zFlitOpen(2000), StatusOk);
    EXPECT_EQ(E().writeIndex, 1000) << "still inside the buffer: kept";
    ASSERT_EQ(zFlitOpen(512), StatusOk);
    // 1000 is outside a buffer of 512, so the position restarts at 0, whereas it was kept for a
    // buffer of 2000.
    EXPECT_EQ(E().writeIndex, 0);
    zFlitSimAdvance(100);
    zFlitPlay();
    EXPECT_EQ(E().writeIndex, 100);
    ASSERT_EQ(zFlitOpen(1), StatusOk);
    EXPECT_EQ(E().writeIndex, 0);
    zFlitPlay();
    // With a buffer of one sample, 0 is the only valid index, so the position has to wrap back to
    // it after each render.
    EXPECT_EQ(E().writeIndex, 0);
}

TEST_F(Lifecycle, CloseReleasesEverythingInAnyStateAndTwiceDoesNoHarm) {
    EXPECT_EQ(zFlitClose(), StatusOk) << "closed already";
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    zFlitSetMml("[CDE]", 5);
    zFlitPlay();
    // The three blocks are the device buffer, the event ring and the copy of the tune's text.
    EXPECT_EQ(LiveHeapBlocks(), 3);
    const int closes = Calls("close");
    EXPECT_EQ(zFlitClose(), StatusOk);
    EXPECT_EQ(zFlitClose(), StatusOk);
    // Both calls return StatusOk, but only the first one reaches the device.
    EXPECT_EQ(Calls("close"), closes + 1);
    EXPECT_EQ(LiveHeapBlocks(), 0);
    EXPECT_EQ(E().status, zflit::Closed);
    EXPECT_EQ(zFlitSimState(), 0);
    EXPECT_EQ(E().mmlState, zflit::MmlEnded);
    // 96 is one past the last index of the note table, which runs from 0 to 95.
    EXPECT_EQ(E().currentNote, 96);
    EXPECT_EQ(E().noteTicks, 0);
    // The length outlives the buffer it describes, so after a close it must not be taken as a sign
    // that a buffer exists.
    EXPECT_EQ(E().deviceBufferLength, 4096) << "kept";
    EXPECT_EQ(E().noteFrequencyTable[45], 439) << "kept";
}

TEST_F(Lifecycle, AfterCloseAndOpenTheRingIsSilentAndStreamingWritesSilence) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    zFlitSetMml("[CDEFGAB]", 9);
    HostLoop(2, 4096);
    zFlitClose();
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    EXPECT_EQ(zFlitGetPos(), 0);
    // Close freed the old ring, so this is a new one and has to start out zeroed. A re-open
    // without a close would have kept the notes.
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 1200, [](uint16_t s) { return s == 0; }));
    // Run through every quarter: the ended sequencer streams nothing but silence.
    for (int i = 0; i < 120; ++i) {
        // 120 passes of 4096 samples are 491520 samples, or about 1337 ticks of 367.5 samples,
        // which is more than one full turn of the 1200 slots.
        zFlitSimAdvance(4096);
        zFlitPlay();
    }
    EXPECT_TRUE(std::all_of(E().eventRing, E().eventRing + 1200, [](uint16_t s) { return s == 0; }));
}

TEST_F(Lifecycle, ResetRewindsToSlotZeroRestoresToneAndKeepsTheRing) {
    const int resets = Calls("reset");
    // While closed, a reset reports StatusNotOpen and leaves the device alone. Pause differs: it
    // returns StatusOk in that state.
    EXPECT_EQ(zFlitReset(), StatusNotOpen);
    EXPECT_EQ(Calls("reset"), resets);
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    zFlitSetEvent(3, 1234);
    zFlitSetTone(1, 2);
    HostLoop(2, 2000);
    ASSERT_EQ(E().status, zflit::Playing);
    const uint16_t writeIndex = E().writeIndex;

    EXPECT_EQ(zFlitReset(), StatusOk);
    EXPECT_EQ(E().status, zflit::Ready);
    EXPECT_EQ(zFlitGetPos(), 0);
    EXPECT_EQ(E().volume, 10);
    EXPECT_EQ(E().duty, 500);
    EXPECT_EQ(E().eventRing[3], 1234);
    EXPECT_EQ(E().writeIndex, writeIndex) << "the render cursor is not touched";
    EXPECT_EQ(zFlitSimGetCount(), 0u);
    // Advancing by the full buffer length checks that no sample of the tone rendered before the
    // reset is left to be heard.
    EXPECT_TRUE(AllSilent(Advance(4096)));
}

TEST_F(Lifecycle, PauseActsOnlyWhilePlayingAndLastsUntilTheNextPlay) {
    const int pauses = Calls("pause");
    EXPECT_EQ(zFlitPause(), StatusOk);
    EXPECT_EQ(Calls("pause"), pauses);
    ASSERT_EQ(zFlitOpen(1000), StatusOk);
    EXPECT_EQ(zFlitPause(), StatusOk) << "Ready: nothing happens although the device plays";
    EXPECT_EQ(Calls("pause"), pauses);
    EXPECT_EQ(zFlitSimState(), 2);

    for (int slot = 0; slot < 1200; ++slot) zFlitSetEvent(slot, 441);
    zFlitPlay();
    EXPECT_EQ(zFlitPause(), StatusOk);
    EXPECT_EQ(Calls("pause"), pauses + 1);
    EXPECT_EQ(zFlitSimState(), 3);
    // The engine has no paused status of its own: only the device knows. The status stays Playing,
    // and the next zFlitPlay restarts the device.
    EXPECT_EQ(E().status, zflit::Playing);
    EXPECT_TRUE(Advance(500).empty()) << "a paused device plays nothing";
    EXPECT_EQ(zFlitSimGetCount(), 0u);

    // The device has not moved: the next poll resumes it and renders one more
    // pass, samples 1000 to 1999 of the tone (50-sample periods from sample 1).
    zFlitPlay();
    EXPECT_EQ(zFlitSimState(), 2);
    // The play position still equals the write position, and that counts as a full buffer to
    // render, not as nothing to do. Hence the poll replaces all 1000 samples.
    const auto played = Advance(1000);
    ASSERT_EQ(played.size(), 1000u);
    // Periods cover samples 1 to 50, 51 to 100 and so on, so sample 1000 is the last low one of
    // its period. Then come 25 high, 25 low and the first high sample of the next period: 1 + 25 +
    // 25 + 1 = 52.
    EXPECT_EQ(Runs(played, 0, 52), (std::vector<std::pair<int, int>>{{108, 1}, {148, 25}, {108, 25}, {148, 1}}));
}

TEST_F(Lifecycle, EveryPrimeHandsOverTheWholeBufferAsALoopOfItself) {
    ASSERT_EQ(zFlitOpen(300), StatusOk);
    // The first round sees the header as zFlitOpen primed it, the second as zFlitReset did. Both
    // must give the same result.
    for (int round = 0; round < 2; ++round) {
        const auto &header = E().waveHeader;
        EXPECT_EQ(reinterpret_cast<const uint8_t *>(header.lpData), E().deviceBuffer);
        EXPECT_EQ(header.dwBufferLength, 300u);
        EXPECT_EQ(header.dwBytesRecorded, 0u);
        EXPECT_EQ(header.dwUser, 0u);
        // 12 is 4 + 8, the Windows flags for the beginning and the end of a loop. The single block
        // carries both, so it repeats by itself.
        EXPECT_EQ(header.dwFlags, 12u);
        EXPECT_EQ(header.dwLoops, 1879048192u);
        EXPECT_EQ(header.lpNext, nullptr);
        EXPECT_TRUE(std::all_of(E().deviceBuffer, E().deviceBuffer + 300, [](uint8_t s) { return s == 128; }));
        // The unprepare right after the write was refused: the block still plays.
        EXPECT_EQ(zFlitSimState(), 2);
        // Fills the buffer with a tone, so that the silence expected in the second round can only
        // come from the reset.
        zFlitSetEvent(0, 880);
        zFlitPlay();
        zFlitReset();
    }
    // The format fields depend on each other: one channel of 8 bits gives a block of 1 byte, and
    // 22050 blocks a second give 22050 bytes a second.
    const auto &format = E().waveFormat;
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nAvgBytesPerSec, 22050u);
    EXPECT_EQ(format.nBlockAlign, 1);
    EXPECT_EQ(format.wBitsPerSample, 8);
    EXPECT_EQ(format.cbSize, 0);
}

TEST_F(Lifecycle, DeviceOperationsOfEachLifecycleStep) {
    struct Counts {
        int getnumdevs, open, reset, prepare, write, unprepare, pause, restart, position, close;
    };
    auto now = [] {
        return Counts{Calls("getnumdevs"), Calls("open"),    Calls("reset"),   Calls("prepare"),  Calls("write"),
                      Calls("unprepare"),  Calls("pause"),   Calls("restart"), Calls("position"), Calls("close")};
    };
    // The order of this vector must match the order of the fields in Counts, because the expected
    // lists below are read by position. They show how often an operation ran, not in which order.
    auto delta = [](Counts a, Counts b) {
        return std::vector<int>{b.getnumdevs - a.getnumdevs, b.open - a.open,           b.reset - a.reset,
                                b.prepare - a.prepare,       b.write - a.write,         b.unprepare - a.unprepare,
                                b.pause - a.pause,           b.restart - a.restart,     b.position - a.position,
                                b.close - a.close};
    };
    Counts before = now();
    zFlitOpen(0);
    EXPECT_EQ(delta(before, now()), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0})) << "first open";
    before = now();
    zFlitOpen(0);
    // Compared with a first open, the device is not opened again but is reset twice.
    EXPECT_EQ(delta(before, now()), (std::vector<int>{1, 0, 2, 1, 1, 1, 0, 0, 0, 0})) << "re-open";
    before = now();
    zFlitPlay();
    // Each poll asks for a restart, even if the device was not paused. That is how playing also
    // ends a pause.
    EXPECT_EQ(delta(before, now()), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1, 1, 0})) << "play";
    before = now();
    zFlitClose();
    // The reset is needed because Windows refuses to unprepare a block, or close a device, while
    // the block is still queued.
    EXPECT_EQ(delta(before, now()), (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 0, 0, 1})) << "close";
    before = now();
    zFlitPlay();
    zFlitPause();
    zFlitReset();
    EXPECT_EQ(delta(before, now()), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0})) << "closed";
}

// Fractions are dropped, not rounded. Entry 93, four octaves above entry 45, is 7038, and 7038 /
// 16 = 439.875, yet entry 45 holds 439.
TEST_F(Lifecycle, NoteFrequencyTableIsSlightlyFlatOfConcertPitch) {
    static constexpr uint16_t expected[96] = {
        32,   34,   36,   38,   41,   43,   46,   48,   51,   54,   58,   61,   65,   69,   73,   77,
        82,   87,   92,   97,   103,  109,  116,  123,  130,  138,  146,  155,  164,  174,  184,  195,
        207,  219,  233,  246,  261,  277,  293,  311,  329,  349,  369,  391,  415,  439,  466,  493,
        523,  554,  587,  622,  659,  698,  739,  783,  830,  879,  932,  987,  1046, 1108, 1174, 1244,
        1318, 1396, 1479, 1567, 1660, 1759, 1864, 1975, 2092, 2217, 2348, 2488, 2636, 2793, 2959, 3135,
        3321, 3519, 3728, 3950, 4185, 4434, 4697, 4977, 5273, 5586, 5919, 6271, 6643, 7038, 7457, 7901};
    EXPECT_EQ(E().noteFrequencyTable[45], 0) << "all zero before the first open";
    zFlitSimSetOpenFails(1);
    zFlitOpen(0);
    // The table is filled only once the device has opened, so the buffers can already exist while
    // it is still all zero.
    EXPECT_EQ(E().noteFrequencyTable[45], 0) << "a failed open builds nothing";
    zFlitSimSetOpenFails(0);
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    for (int n = 0; n < 96; ++n) EXPECT_EQ(E().noteFrequencyTable[n], expected[n]) << "note " << n;
}

TEST_F(Lifecycle, DllMainAnswersOnlyProcessAttach) {
    EXPECT_EQ(DllMain(nullptr, 1, nullptr), 1);
    // Windows looks at the result only for reason 1, process attach. The others are process detach
    // and the two thread notices.
    for (uint32_t reason : {0u, 2u, 3u}) EXPECT_EQ(DllMain(nullptr, reason, nullptr), 0) << reason;
    EXPECT_EQ(E().status, zflit::Closed) << "it never touches the engine";
}

// Out of memory: a refused call reports a missing buffer and nothing goes on
// with one.
TEST_F(Lifecycle, FirstOpenWithoutMemoryIsRefusedAndLeavesTheLibraryClosed) {
    for (int successes : {0, 1}) { // the device buffer, then the event ring
        Fresh();
        // The argument is the number of allocations that still succeed before they start to fail,
        // and -1 turns the failures off again.
        FailAllocationAfter(successes);
        EXPECT_EQ(zFlitOpen(0), StatusBadArgument) << successes;
        EXPECT_EQ(E().status, zflit::Closed);
        EXPECT_EQ(zFlitSimState(), 0) << "no device opened";
        EXPECT_EQ(zFlitPlay(), StatusNotOpen);
        EXPECT_EQ(zFlitSetEvent(0, 440), StatusNotOpen);
        FailAllocationAfter(-1);
        EXPECT_EQ(zFlitOpen(0), StatusOk) << "a later open succeeds";
        // When the ring was the allocation that failed, a device buffer may already exist. The
        // count of two shows that the later open does not leak it.
        EXPECT_EQ(LiveHeapBlocks(), 2);
        zFlitPlay();
    }
}

TEST_F(Lifecycle, ReopenWithoutMemoryKeepsTheOldBuffersAndGoesOnPlaying) {
    for (int successes : {0, 1}) { // resizing the device buffer, then the event ring
        Fresh();
        ASSERT_EQ(zFlitOpen(1000), StatusOk);
        zFlitSetEvent(5, 700);
        HostLoop(2, 500);
        FailAllocationAfter(successes);
        // A failed resize must leave the old pointer in place, since the old block is still valid
        // and still needed for playing.
        EXPECT_EQ(zFlitOpen(3000), StatusBadArgument) << successes;
        FailAllocationAfter(-1);
        EXPECT_EQ(E().status, zflit::Playing);
        // The two buffers are resized one after the other. If the first resize fails, the length
        // stays 1000. If only the ring fails, the device buffer has already grown and the length
        // must say 3000.
        EXPECT_EQ(E().deviceBufferLength, successes == 0 ? 1000 : 3000);
        EXPECT_LT(E().writeIndex, E().deviceBufferLength);
        EXPECT_EQ(E().eventRing[5], 700);
        EXPECT_EQ(zFlitSimState(), 2) << "re-primed and playing";
        // Getting a full buffer's worth of samples back shows that the device really has a block
        // to play, not just a state that says so.
        EXPECT_EQ(Advance(E().deviceBufferLength).size(), E().deviceBufferLength);
        EXPECT_EQ(zFlitPlay(), StatusOk);
    }
}

TEST_F(Lifecycle, LoadWithoutMemoryIsRefusedAndThePlayingTuneGoesOn) {
    ASSERT_EQ(zFlitOpen(0), StatusOk);
    // A length of 0 takes the text up to its terminator, as the check of the stored text further
    // down confirms.
    ASSERT_EQ(zFlitSetMml("T120[CDEF]", 0), StatusOk);
    HostLoop(3, 4096);
    zflit::EngineState before;
    // Copying raw bytes takes the padding along, so the memcmp below cannot fail on padding that
    // nobody changed.
    std::memcpy(static_cast<void *>(&before), &E(), sizeof before);
    FailAllocationAfter(0);
    // The new copy has to be allocated before any sequencer field changes, otherwise a refused
    // load would damage the tune in progress.
    EXPECT_EQ(zFlitSetMml(std::string(3000, 'G').c_str(), 3000), StatusBadArgument);
    FailAllocationAfter(-1);
    EXPECT_EQ(std::memcmp(&before, &E(), sizeof before), 0) << "nothing changed";
    // The snapshot holds pointer values, not the memory behind them, so the text is compared
    // separately.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(E().mmlText)), "T120[CDEF]");

    Fresh();
    FailAllocationAfter(0);
    // The library is closed here, yet the result is the one for missing memory: loading a tune
    // does not need an open device.
    EXPECT_EQ(zFlitSetMml("CDE", 3), StatusBadArgument) << "first copy";
    EXPECT_EQ(E().mmlTextBuffer, nullptr);
    EXPECT_EQ(E().mmlState, zflit::MmlIdle);
}

} // namespace
} // namespace whitebox
