// The audio device contract. The engine talks to the output only through
// these plain functions, in the order and with the records that the waveform
// output functions of Windows use. Each backend (device_sim.cpp,
// device_alsa.cpp, device_winmm.cpp) defines all of them, and each library
// target links exactly one backend.
//
// Every operation is safe to call with any handle the engine holds; results
// other than DeviceCount and DeviceOpen are not examined by the engine.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>
#include <mmsystem.h>
#endif

namespace zflit {

#if defined(_WIN32)
// On Windows the records are the platform's own, so that the waveform-audio
// backend hands the engine's header and format straight to winmm.
using DeviceHandle = HWAVEOUT;
using WaveHeader = WAVEHDR;
using WaveFormat = WAVEFORMATEX;
using PositionQuery = MMTIME;
#else
struct DeviceRecord;
using DeviceHandle = DeviceRecord *;

// The block handed to the device: a buffer, its length, and how it loops.
struct WaveHeader {
    uint8_t *lpData;
    uint32_t dwBufferLength;
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;
    uint32_t dwLoops;
    WaveHeader *lpNext;
    uintptr_t reserved;
};

struct WaveFormat {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};

struct PositionQuery {
    uint32_t wType;
    union {
        uint32_t ms;
        uint32_t sample;
        uint32_t cb;
        uint32_t ticks;
    } u;
};
#endif

// Flag bits of WaveHeader::dwFlags, and the format and time codes used.
constexpr uint32_t HeaderDone = 0x01;
constexpr uint32_t HeaderPrepared = 0x02;
constexpr uint32_t HeaderBeginLoop = 0x04;
constexpr uint32_t HeaderEndLoop = 0x08;
constexpr uint32_t HeaderInQueue = 0x10;
constexpr uint16_t FormatPcm = 1;
constexpr uint32_t TimeSamples = 2;

// Results of DeviceOpen and DeviceUnprepare: 0 is success.
constexpr uint32_t DeviceOk = 0;
constexpr uint32_t DeviceError = 1;
constexpr uint32_t DeviceStillPlaying = 33;

// Number of output devices; 0 means there is none.
uint32_t DeviceCount();
// Opens the default output for `format`; stores the handle and returns
// DeviceOk, or returns another value and leaves the handle alone.
uint32_t DeviceOpen(DeviceHandle *handle, const WaveFormat *format);
// Stops output, gives the block back as done, and restarts the sample count
// at 0. A paused device stays paused.
void DeviceReset(DeviceHandle handle);
void DevicePrepare(DeviceHandle handle, WaveHeader *header, uint32_t headerSize);
// Starts the block at its first sample (on restart when paused), looping it as
// its flags and loop count say; the buffer is read live while it plays.
void DeviceWrite(DeviceHandle handle, WaveHeader *header, uint32_t headerSize);
// Refused with DeviceStillPlaying, changing nothing, while the block plays.
uint32_t DeviceUnprepare(DeviceHandle handle, WaveHeader *header, uint32_t headerSize);
void DevicePause(DeviceHandle handle);
// Resumes a paused device; leaves a playing one alone.
void DeviceRestart(DeviceHandle handle);
// Samples played since the last reset, unsigned 32-bit, into query->u.sample.
void DeviceGetPosition(DeviceHandle handle, PositionQuery *query, uint32_t querySize);
void DeviceClose(DeviceHandle handle);

} // namespace zflit
