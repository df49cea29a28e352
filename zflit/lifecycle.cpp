// Library frame: the global record, the device lifecycle and the note table.
#include "engine_state.h"
#include "heap.h"

namespace zflit {

EngineState Engine;

namespace {

constexpr double SemitoneRatio = 1.0594630943592953; // 2^(1/12)
constexpr double TopNoteFrequency = 7901.0;          // B of octave 8

void WriteStreamFormat() {
    WaveFormat &format = Engine.waveFormat;
    format.wFormatTag = FormatPcm;
    format.nChannels = 1;
    format.nSamplesPerSec = SampleRate;
    format.nAvgBytesPerSec = SampleRate;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = 0;
}

// Gets the buffers to their new sizes. On failure the buffers that could not
// be resized stay as they were (with the length they had), and the call
// reports it; nothing ever goes on with a missing buffer.
bool ProvideBuffers(uint16_t previousLength) {
    if (Engine.deviceBuffer == nullptr) {
        Engine.deviceBuffer = static_cast<uint8_t *>(HeapAllocateZeroed(Engine.deviceBufferLength));
        if (Engine.deviceBuffer == nullptr) return false;
    } else {
        void *resized = HeapResize(Engine.deviceBuffer, Engine.deviceBufferLength);
        if (resized == nullptr) {
            Engine.deviceBufferLength = previousLength;
            return false;
        }
        Engine.deviceBuffer = static_cast<uint8_t *>(resized);
    }

    Engine.eventRingSize = EventRingSlots;
    constexpr std::size_t ringBytes = EventRingSlots * sizeof(uint16_t);
    if (Engine.eventRing == nullptr) {
        Engine.eventRing = static_cast<uint16_t *>(HeapAllocateZeroed(ringBytes));
        return Engine.eventRing != nullptr;
    }
    void *resized = HeapResize(Engine.eventRing, ringBytes);
    if (resized == nullptr) return false;
    Engine.eventRing = static_cast<uint16_t *>(resized);
    return true;
}

} // namespace

void BuildNoteFrequencyTable() {
    double f = TopNoteFrequency;
    for (int n = NoteCount - 1; n >= 0; --n) {
        Engine.noteFrequencyTable[n] = static_cast<uint16_t>(static_cast<int32_t>(f));
        f /= SemitoneRatio;
    }
}

void ResetEngineState() {
    Engine.status = Ready;
    Engine.currentSlot = 0;
    Engine.volume = 10;
    Engine.duty = 500;
    Engine.tickSampleCounter = 367;
    Engine.tickLength = 367;
}

void PrimeDeviceBuffer() {
    DeviceReset(Engine.deviceHandle);
    for (uint32_t i = 0; i < Engine.deviceBufferLength; ++i) Engine.deviceBuffer[i] = SilenceLevel;

    WaveHeader &header = Engine.waveHeader;
    header.lpData = reinterpret_cast<decltype(header.lpData)>(Engine.deviceBuffer);
    header.dwBufferLength = Engine.deviceBufferLength;
    header.dwBytesRecorded = 0;
    header.dwUser = 0;
    header.dwFlags = HeaderBeginLoop | HeaderEndLoop;
    header.dwLoops = DeviceLoopCount;
    header.lpNext = nullptr;
    header.reserved = 0;

    DevicePrepare(Engine.deviceHandle, &header, sizeof header);
    DeviceWrite(Engine.deviceHandle, &header, sizeof header);
    // The block is still playing, so the device refuses and keeps it queued.
    DeviceUnprepare(Engine.deviceHandle, &header, sizeof header);
}

int32_t Open(int32_t length) {
    if (DeviceCount() == 0) return StatusNoDevice;
    WriteStreamFormat();
    if (length < 0 || length > MaxDeviceBufferLength) return StatusBadArgument;

    const uint16_t previousLength = Engine.deviceBufferLength;
    Engine.deviceBufferLength = static_cast<uint16_t>(length == 0 ? DefaultDeviceBufferLength : length);
    // The renderer's write position survives a re-open; where a shorter
    // buffer cannot hold it, it starts over at 0, where the primed device
    // starts too.
    if (Engine.writeIndex >= Engine.deviceBufferLength) Engine.writeIndex = 0;

    // The device is still reading the old buffer: stop it before resizing.
    if (Engine.deviceHandle != nullptr) DeviceReset(Engine.deviceHandle);
    if (!ProvideBuffers(previousLength)) {
        // An open library goes on with the buffers it had.
        if (Engine.deviceHandle != nullptr) PrimeDeviceBuffer();
        return StatusBadArgument;
    }

    if (Engine.deviceHandle == nullptr && DeviceOpen(&Engine.deviceHandle, &Engine.waveFormat) != DeviceOk) {
        return StatusNoDevice;
    }

    ResetEngineState();
    PrimeDeviceBuffer();
    BuildNoteFrequencyTable();
    return StatusOk;
}

int32_t Close() {
    if (Engine.deviceHandle != nullptr) {
        DeviceReset(Engine.deviceHandle);
        DeviceUnprepare(Engine.deviceHandle, &Engine.waveHeader, sizeof Engine.waveHeader);
        DeviceClose(Engine.deviceHandle);
        Engine.deviceHandle = nullptr;
    }
    if (Engine.deviceBuffer != nullptr) {
        HeapRelease(Engine.deviceBuffer);
        Engine.deviceBuffer = nullptr;
    }
    if (Engine.eventRing != nullptr) {
        HeapRelease(Engine.eventRing);
        Engine.eventRing = nullptr;
    }
    if (Engine.mmlTextBuffer != nullptr) {
        HeapRelease(Engine.mmlTextBuffer);
        Engine.mmlTextBuffer = nullptr;
        // The reader's text is gone: it stands as at the end of its text.
        Engine.mmlText = nullptr;
        Engine.currentNote = RestNote;
        Engine.noteTicks = 0;
        Engine.mmlState = MmlEnded;
    }
    Engine.status = Closed;
    return StatusOk;
}

int32_t Reset() {
    if (Engine.status == Closed) return StatusNotOpen;
    ResetEngineState();
    PrimeDeviceBuffer();
    return StatusOk;
}

int32_t Pause() {
    if (Engine.status == Playing) DevicePause(Engine.deviceHandle);
    return StatusOk;
}

} // namespace zflit
