// The real output on Windows: the waveform-audio functions of winmm. The
// engine's records are winmm's own (device.h), so every operation hands them
// straight through; the device plays the one looping block by itself.
#include "device.h"

namespace zflit {

uint32_t DeviceCount() { return waveOutGetNumDevs(); }

uint32_t DeviceOpen(DeviceHandle *handle, const WaveFormat *format) {
    return waveOutOpen(handle, WAVE_MAPPER, format, 0, 0, CALLBACK_NULL);
}

void DeviceReset(DeviceHandle handle) { waveOutReset(handle); }

void DevicePrepare(DeviceHandle handle, WaveHeader *header, uint32_t headerSize) {
    waveOutPrepareHeader(handle, header, headerSize);
}

void DeviceWrite(DeviceHandle handle, WaveHeader *header, uint32_t headerSize) {
    waveOutWrite(handle, header, headerSize);
}

uint32_t DeviceUnprepare(DeviceHandle handle, WaveHeader *header, uint32_t headerSize) {
    return waveOutUnprepareHeader(handle, header, headerSize);
}

void DevicePause(DeviceHandle handle) { waveOutPause(handle); }

void DeviceRestart(DeviceHandle handle) { waveOutRestart(handle); }

// The engine asks with wType TIME_SAMPLES.
void DeviceGetPosition(DeviceHandle handle, PositionQuery *query, uint32_t querySize) {
    waveOutGetPosition(handle, query, querySize);
}

void DeviceClose(DeviceHandle handle) { waveOutClose(handle); }

} // namespace zflit
