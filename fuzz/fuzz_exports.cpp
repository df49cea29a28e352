// Arbitrary bytes decoded into a sequence of calls: every export of the
// library and every function of the simulated device, with arbitrary
// arguments (the device's playing bounded, so that a run stays short). After
// each call the engine's invariants and the call's result are checked;
// AddressSanitizer watches every access.
#include <vector>

#include "fuzz_support.h"

namespace {

using zflit::Engine;

// Reads the input front to back; past its end every read gives 0.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t at;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    // The first byte read becomes the highest: 1, 2, 3, 4 gives 0x01020304. Past the end of the
    // input the missing bytes count as 0.
    uint32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return value;
    }
    // Mostly small values, sometimes any 32-bit value.
    int32_t number() {
        // The first byte picks the range: below 160 gives -8 to 247, below 224 gives -1024 to
        // 64511, and the rest give any 32-bit value. Both small ranges reach below zero, so
        // negative arguments come up often.
        const uint8_t kind = byte();
        if (kind < 160) return static_cast<int32_t>(byte()) - 8;
        if (kind < 224) return static_cast<int32_t>(byte() << 8 | byte()) - 1024;
        return static_cast<int32_t>(word());
    }
};

void CheckInvariants() {
    FUZZ_CHECK(Engine.status == zflit::Closed || Engine.status == zflit::Ready || Engine.status == zflit::Playing,
               "status %d", Engine.status);
    // Checked whenever a buffer exists, whatever the status. The write index must stay strictly
    // below the length, as it addresses the next sample to write.
    if (Engine.deviceBuffer != nullptr) {
        FUZZ_CHECK(Engine.deviceBufferLength >= 1 && Engine.deviceBufferLength <= zflit::MaxDeviceBufferLength,
                   "buffer length %d", Engine.deviceBufferLength);
        FUZZ_CHECK(Engine.writeIndex < Engine.deviceBufferLength, "writeIndex %d of %d", Engine.writeIndex,
                   Engine.deviceBufferLength);
    }
    FUZZ_CHECK(Engine.currentSlot < zflit::EventRingSlots, "currentSlot %d", Engine.currentSlot);
    // These hold only while the engine is open: FreshLibrary zeroes it, and a zero duty or tick
    // length would fail here. A sixtieth of a second at 22050 Hz is 367.5 samples, hence the two
    // whole tick lengths.
    if (Engine.status != zflit::Closed) {
        FUZZ_CHECK(Engine.deviceBuffer != nullptr && Engine.eventRing != nullptr, "open without buffers");
        FUZZ_CHECK(Engine.tickLength == 367 || Engine.tickLength == 368, "tick length %d", Engine.tickLength);
        FUZZ_CHECK(Engine.tickSampleCounter <= Engine.tickLength, "tick counter %d of %d", Engine.tickSampleCounter,
                   Engine.tickLength);
        FUZZ_CHECK(Engine.volume <= 15, "volume %d", Engine.volume);
        FUZZ_CHECK(Engine.duty == 125 || Engine.duty == 250 || Engine.duty == 500 || Engine.duty == 750, "duty %d",
                   Engine.duty);
    }
    FUZZ_CHECK(Engine.fractionAccumulator < 1000, "fraction %d", Engine.fractionAccumulator);
    // Phase 0 is allowed on its own because a zeroed engine has a period of 0, and no phase is
    // below that.
    FUZZ_CHECK(Engine.phase == 0 || Engine.phase < Engine.periodLength, "phase %d of %d", Engine.phase,
               Engine.periodLength);
    FUZZ_CHECK(zFlitSimState() >= 0 && zFlitSimState() <= 3, "device state %d", zFlitSimState());
}

// Relies on the status codes forming one unbroken range from StatusBadArgument up to StatusOk.
bool IsStatus(int32_t result) { return result >= zflit::StatusBadArgument && result <= zflit::StatusOk; }
// Takes two statuses besides a slot number; a caller with only one to allow passes it twice.
bool IsSlotOr(int32_t result, int32_t status1, int32_t status2) {
    return (result >= 0 && result < zflit::EventRingSlots) || result == status1 || result == status2;
}

const char *const OperationNames[] = {"getnumdevs", "open",  "reset",    "prepare", "write", "unprepare",
                                      "pause",      "restart", "position", "close",   "bogus", ""};

} // namespace

// Starting from a fresh library makes a run depend on its input alone, so a failing input can be
// replayed by itself.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::FreshLibrary();
    Input in{data, size, 0};
    std::vector<unsigned char> capture(70000);
    int32_t entries[zflit::SoundEffectMaxEntries + 8] = {};
    char text[256];

    for (int call = 0; call < 4000 && !in.done(); ++call) {
        // Values 0 to 18 map to the cases below, with 18 falling to the default. Playing and
        // advancing the device own two values each, so they come up twice as often.
        const uint8_t operation = in.byte() % 19;
        int32_t result = 0;
        switch (operation) {
        case 0: {
            // Lengths around the valid range and its edges, or anything.
            const uint8_t pick = in.byte();
            // Below 64 the byte is the length itself. From 64 to 95 it straddles the upper edge:
            // 64 gives 32784, 80 gives 32768 and 95 gives 32753.
            const int32_t length = pick < 64   ? pick
                                   : pick < 96 ? 32768 - (pick - 80)
                                   : pick < 128 ? 4096
                                                : in.number();
            result = zFlitOpen(length);
            FUZZ_CHECK(result == zflit::StatusOk || result == zflit::StatusNoDevice || result == zflit::StatusBadArgument,
                       "zFlitOpen(%d) gave %d", length, result);
            break;
        }
        case 1:
            result = zFlitClose();
            FUZZ_CHECK(result == zflit::StatusOk && Engine.status == zflit::Closed, "zFlitClose gave %d", result);
            FUZZ_CHECK(Engine.deviceBuffer == nullptr && Engine.eventRing == nullptr && Engine.mmlTextBuffer == nullptr,
                       "zFlitClose left a buffer");
            break;
        case 2:
            result = zFlitReset();
            FUZZ_CHECK(result == zflit::StatusOk || result == zflit::StatusNotOpen, "zFlitReset gave %d", result);
            break;
        case 3:
            result = zFlitPause();
            FUZZ_CHECK(result == zflit::StatusOk, "zFlitPause gave %d", result);
            break;
        case 4: {
            const int32_t slot = in.number(), frequency = in.number();
            result = zFlitSetEvent(slot, frequency);
            FUZZ_CHECK(IsStatus(result) && result != zflit::StatusNoDevice, "zFlitSetEvent gave %d", result);
            break;
        }
        case 5:
            result = zFlitGetPos();
            FUZZ_CHECK(IsSlotOr(result, zflit::StatusNotOpen, zflit::StatusNotOpen), "zFlitGetPos gave %d", result);
            break;
        case 6: {
            const uint8_t pick = in.byte();
            // Gives 0 to 15 entries, or 290 to 305 so that both sides of the limit of 300 are
            // tried, or any number.
            const int32_t count = pick < 200 ? pick % 16 : pick < 240 ? 290 + pick % 16 : in.number();
            // Filling stops at the array's limit whatever the count says. Entries not rewritten
            // keep the values of earlier calls.
            for (int32_t i = 0; i < count && i < zflit::SoundEffectMaxEntries; ++i) entries[i] = in.number();
            // Only a count of at most 300 is read, so a larger one may point anywhere.
            result = zFlitSetSe(pick % 32 == 31 ? nullptr : entries, count);
            FUZZ_CHECK(IsSlotOr(result, zflit::StatusNotOpen, zflit::StatusBadArgument), "zFlitSetSe gave %d", result);
            break;
        }
        case 7:
        case 8:
            result = zFlitPlay();
            FUZZ_CHECK(result == zflit::StatusOk || result == zflit::StatusNotOpen, "zFlitPlay gave %d", result);
            // A successful play must have rendered all the way: the write position has caught up
            // with the play position.
            if (result == zflit::StatusOk) FUZZ_CHECK(Engine.writeIndex == Engine.playIndex, "render stopped short");
            break;
        case 9: {
            const int32_t duty = in.number(), volume = in.number();
            result = zFlitSetTone(duty, volume);
            FUZZ_CHECK(result == zflit::StatusOk || result == zflit::StatusNotOpen, "zFlitSetTone gave %d", result);
            break;
        }
        case 10: {
            const uint8_t length = in.byte();
            for (uint32_t i = 0; i < length; ++i) text[i] = static_cast<char>(in.byte());
            // At most 255 characters are stored, so the terminator lands at index 255 at the
            // latest, inside the 256 bytes. Length 255 doubles as the null-pointer case.
            text[length] = 0;
            result = zFlitSetMml(length == 255 ? nullptr : text, in.number());
            FUZZ_CHECK(result == zflit::StatusOk || result == zflit::StatusBadArgument, "zFlitSetMml gave %d", result);
            break;
        }
        case 11:
            zFlitSimSetDeviceCount(in.byte() < 32 ? 0 : in.number());
            break;
        case 12:
            zFlitSimSetOpenFails(in.byte() < 48);
            break;
        case 13:
        case 14: {
            // At most two passes of the longest buffer per call.
            const uint32_t samples = (in.byte() << 8 | in.byte()) % 65537;
            zFlitSimAdvance(samples);
            break;
        }
        case 15:
            zFlitSimGetCount();
            break;
        case 16: {
            // Anywhere, and near the wrap of the 32-bit count.
            const uint32_t count = in.byte() < 128 ? 0u - (in.byte() << 8 | in.byte()) : in.word();
            zFlitSimSetCount(count);
            FUZZ_CHECK(zFlitSimGetCount() == count, "count %u after setting %u", zFlitSimGetCount(), count);
            break;
        }
        case 17: {
            // The remainder keeps the request between -69999 and 69999, so it never exceeds the
            // capture buffer. A negative request must yield nothing, which the next check
            // confirms.
            const int32_t max = in.byte() < 200 ? static_cast<int32_t>(capture.size()) : in.number() % 70000;
            result = zFlitSimTakeCapture(capture.data(), max);
            FUZZ_CHECK(result >= 0 && result <= (max > 0 ? max : 0), "zFlitSimTakeCapture(%d) gave %d", max, result);
            for (int32_t i = 0; i < result; ++i) {
                // Played samples must lie within 30 of 128, the midpoint of unsigned 8-bit sound.
                FUZZ_CHECK(capture[i] >= 98 && capture[i] <= 158, "played sample %d", capture[i]);
            }
            break;
        }
        default: {
            // The index is reduced by the array's own size, so names can be added without touching
            // this line.
            const char *name = OperationNames[in.byte() % (sizeof OperationNames / sizeof *OperationNames)];
            result = zFlitSimCalls(name);
            FUZZ_CHECK(result >= -1, "zFlitSimCalls(%s) gave %d", name, result);
            FUZZ_CHECK(zFlitSimState() >= 0 && zFlitSimState() <= 3, "zFlitSimState gave %d", zFlitSimState());
            break;
        }
        }
        CheckInvariants();
        // Keep the capture from growing without bound.
        if (call % 16 == 15) {
            while (zFlitSimTakeCapture(capture.data(), static_cast<int>(capture.size())) > 0) {
            }
        }
    }
    // Closing releases the engine's buffers, so nothing is carried into the next input.
    zFlitClose();
    return 0;
}
