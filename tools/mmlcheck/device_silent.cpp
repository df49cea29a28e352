// The output device of the checker's engine copy: always there, never plays.
// The checker only streams tunes into the ring and reads the slots back; it
// renders nothing, so every operation but the open is a no-op.
#include "engine_state.h"

namespace zflit {

struct DeviceRecord {};

namespace {
DeviceRecord SilentDevice;
} // namespace

uint32_t DeviceCount() { return 1; }
uint32_t DeviceOpen(DeviceHandle *handle, const WaveFormat *) {
    *handle = &SilentDevice;
    return DeviceOk;
}
void DeviceReset(DeviceHandle) {}
void DevicePrepare(DeviceHandle, WaveHeader *, uint32_t) {}
void DeviceWrite(DeviceHandle, WaveHeader *, uint32_t) {}
uint32_t DeviceUnprepare(DeviceHandle, WaveHeader *, uint32_t) { return DeviceOk; }
void DevicePause(DeviceHandle) {}
void DeviceRestart(DeviceHandle) {}
void DeviceGetPosition(DeviceHandle, PositionQuery *query, uint32_t) { query->u.sample = 0; }
void DeviceClose(DeviceHandle) {}

} // namespace zflit
