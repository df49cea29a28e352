// The simulated output device: threadless and deterministic. It keeps the
// contracts of the real device, plays only when a test advances it, and
// captures every sample it plays.
#include <cstring>
#include <vector>

#include "device.h"
#include "zflit_sim.h"

namespace zflit {

namespace {

enum Operation { GetNumDevs, Open, Reset, Prepare, Write, Unprepare, Pause, Restart, Position, Close, OperationCount };
constexpr const char *OperationNames[OperationCount] = {"getnumdevs", "open",  "reset",   "prepare",  "write",
                                                        "unprepare",  "pause", "restart", "position", "close"};

struct SimDevice {
    int deviceCount = 1;
    bool openFails = false;
    bool open = false;
    bool paused = false;
    WaveHeader *block = nullptr;    // the block playing, or null when idle
    WaveHeader *prepared = nullptr; // the block last prepared and not unprepared
    uint32_t readPosition = 0;
    uint32_t passes = 0;
    uint32_t count = 0;
    std::vector<uint8_t> capture;
    std::size_t captureStart = 0; // capture[captureStart..] has not been taken yet
    int calls[OperationCount] = {};
};

SimDevice Sim;
char DeviceToken; // its address is the one handle the device hands out

DeviceHandle SimHandle() { return reinterpret_cast<DeviceHandle>(&DeviceToken); }
bool IsOurs(DeviceHandle handle) { return Sim.open && handle == SimHandle(); }

uint32_t BlockLength() { return Sim.block->dwBufferLength; }

// How many passes the block is played: its loop count when it loops itself.
uint32_t BlockPasses() {
    const uint32_t loops = HeaderBeginLoop | HeaderEndLoop;
    return (Sim.block->dwFlags & loops) == loops ? Sim.block->dwLoops : 1;
}

// Once the block has played all its passes the device is idle. (The device
// keeps its bookkeeping to itself: the caller's header stays as written.)
void CheckPasses() {
    if (Sim.block != nullptr && Sim.passes >= BlockPasses()) Sim.block = nullptr;
}

} // namespace

uint32_t DeviceCount() {
    ++Sim.calls[GetNumDevs];
    return Sim.deviceCount > 0 ? static_cast<uint32_t>(Sim.deviceCount) : 0;
}

uint32_t DeviceOpen(DeviceHandle *handle, const WaveFormat *format) {
    ++Sim.calls[Open];
    (void)format;
    if (Sim.openFails) return DeviceError;
    Sim.open = true;
    Sim.paused = false;
    Sim.block = nullptr;
    Sim.readPosition = Sim.passes = Sim.count = 0;
    *handle = SimHandle();
    return DeviceOk;
}

void DeviceReset(DeviceHandle handle) {
    ++Sim.calls[Reset];
    if (!IsOurs(handle)) return;
    Sim.block = nullptr;
    Sim.readPosition = Sim.passes = Sim.count = 0;
}

void DevicePrepare(DeviceHandle handle, WaveHeader *header, uint32_t) {
    ++Sim.calls[Prepare];
    if (IsOurs(handle) && header != nullptr) Sim.prepared = header;
}

void DeviceWrite(DeviceHandle handle, WaveHeader *header, uint32_t) {
    ++Sim.calls[Write];
    // Like the real device, it plays only a prepared block with samples in it.
    if (!IsOurs(handle) || header == nullptr || header != Sim.prepared || header->lpData == nullptr ||
        header->dwBufferLength == 0)
        return;
    Sim.block = header;
    Sim.readPosition = 0;
    Sim.passes = 0;
}

uint32_t DeviceUnprepare(DeviceHandle handle, WaveHeader *header, uint32_t) {
    ++Sim.calls[Unprepare];
    if (!IsOurs(handle) || header == nullptr) return DeviceError;
    if (header == Sim.block) return DeviceStillPlaying;
    if (header == Sim.prepared) Sim.prepared = nullptr;
    return DeviceOk;
}

void DevicePause(DeviceHandle handle) {
    ++Sim.calls[Pause];
    if (IsOurs(handle)) Sim.paused = true;
}

void DeviceRestart(DeviceHandle handle) {
    ++Sim.calls[Restart];
    if (IsOurs(handle)) Sim.paused = false;
}

void DeviceGetPosition(DeviceHandle handle, PositionQuery *query, uint32_t) {
    ++Sim.calls[Position];
    if (!IsOurs(handle) || query == nullptr) return;
    query->wType = TimeSamples;
    query->u.sample = Sim.count;
}

void DeviceClose(DeviceHandle handle) {
    ++Sim.calls[Close];
    if (!IsOurs(handle)) return;
    Sim.block = nullptr;
    Sim.prepared = nullptr;
    Sim.open = false;
    Sim.paused = false;
}

} // namespace zflit

using zflit::Sim;

extern "C" {

ZFLIT_API void ZFLIT_CALL zFlitSimSetDeviceCount(int count) { Sim.deviceCount = count; }

ZFLIT_API void ZFLIT_CALL zFlitSimSetOpenFails(int fails) { Sim.openFails = fails != 0; }

ZFLIT_API void ZFLIT_CALL zFlitSimAdvance(unsigned int samples) {
    for (unsigned int i = 0; i < samples; ++i) {
        if (!Sim.open || Sim.paused || Sim.block == nullptr) return;
        Sim.capture.push_back(static_cast<uint8_t>(Sim.block->lpData[Sim.readPosition]));
        if (++Sim.readPosition >= zflit::BlockLength()) {
            Sim.readPosition = 0;
            ++Sim.passes;
            zflit::CheckPasses();
        }
        ++Sim.count;
    }
}

ZFLIT_API unsigned int ZFLIT_CALL zFlitSimGetCount(void) { return Sim.count; }

ZFLIT_API void ZFLIT_CALL zFlitSimSetCount(unsigned int count) {
    Sim.count = count;
    if (Sim.block == nullptr) return;
    Sim.readPosition = count % zflit::BlockLength();
    Sim.passes = count / zflit::BlockLength();
    zflit::CheckPasses();
}

ZFLIT_API int ZFLIT_CALL zFlitSimTakeCapture(unsigned char *out, int max) {
    if (max <= 0 || out == nullptr) return 0;
    const std::size_t available = Sim.capture.size() - Sim.captureStart;
    const std::size_t moved = available < static_cast<std::size_t>(max) ? available : static_cast<std::size_t>(max);
    if (moved == 0) return 0;
    std::memcpy(out, Sim.capture.data() + Sim.captureStart, moved);
    Sim.captureStart += moved;
    if (Sim.captureStart == Sim.capture.size()) {
        Sim.capture.clear();
        Sim.captureStart = 0;
    } else if (Sim.captureStart * 2 > Sim.capture.size()) {
        Sim.capture.erase(Sim.capture.begin(), Sim.capture.begin() + static_cast<std::ptrdiff_t>(Sim.captureStart));
        Sim.captureStart = 0;
    }
    return static_cast<int>(moved);
}

ZFLIT_API int ZFLIT_CALL zFlitSimState(void) {
    if (!Sim.open) return 0;
    if (Sim.paused) return 3;
    return Sim.block != nullptr ? 2 : 1;
}

ZFLIT_API int ZFLIT_CALL zFlitSimCalls(const char *operation) {
    if (operation == nullptr) return -1;
    for (int i = 0; i < zflit::OperationCount; ++i) {
        if (std::strcmp(operation, zflit::OperationNames[i]) == 0) return Sim.calls[i];
    }
    return -1;
}
}
