// The engine's one global record and the routines that act on it. Every
// export is a one-line wrapper (exports.cpp) over a function declared here.
#pragma once

#include <cstdint>

#include "device.h"

namespace zflit {

enum EngineStatus : int32_t { Closed = 0, Ready = 1, Playing = 2 };
enum MmlStatus : int32_t { MmlIdle = 0, MmlRunning = 1, MmlEnded = 2 };

constexpr int32_t StatusOk = 0;
constexpr int32_t StatusNoDevice = -1;
constexpr int32_t StatusNotOpen = -2;
constexpr int32_t StatusBadArgument = -3;

constexpr uint32_t SampleRate = 22050;
constexpr uint8_t SilenceLevel = 128;
constexpr int32_t DefaultDeviceBufferLength = 4096;
constexpr int32_t MaxDeviceBufferLength = 32768;
constexpr uint16_t EventRingSlots = 1200;
constexpr uint32_t DeviceLoopCount = 0x70000000;
constexpr uint16_t TickPairLength = 735;
constexpr uint16_t MinToneFrequency = 27;
constexpr uint16_t MaxToneFrequency = 12417;
constexpr int32_t SoundEffectMaxEntries = 300;
constexpr int32_t RingQuarterSlots = 300;
constexpr int32_t MmlPrefillSlots = 600;
constexpr int32_t MmlCopyGranule = 1024;
constexpr uint8_t RestNote = 96;
constexpr int NoteCount = 96;

struct EngineState {
    // Lifecycle
    int32_t status;
    // Device
    DeviceHandle deviceHandle;
    WaveHeader waveHeader;
    WaveFormat waveFormat;
    PositionQuery positionQuery;
    // Buffers
    uint8_t *deviceBuffer;
    uint16_t *eventRing;
    uint16_t noteFrequencyTable[NoteCount];
    // Render cursor, ring cursor and SquareVoice, in record order
    uint16_t writeIndex;
    uint16_t deviceBufferLength;
    uint16_t playIndex;
    int16_t sampleValue;
    uint16_t tickSampleCounter;
    uint16_t tickLength;
    uint16_t currentSlot;
    uint16_t eventRingSize;
    uint16_t phase;
    uint16_t periodLength;
    uint8_t volume;
    uint8_t latchedVolume;
    uint16_t periodWhole;
    uint16_t fractionAccumulator;
    uint16_t periodThousandths;
    uint16_t duty;
    // MmlSequencer
    const uint8_t *mmlText;
    int32_t mmlState;
    int32_t mmlCursor;
    int32_t mmlLength;
    int32_t loopMark;
    int32_t noteSinceMark;
    uint8_t tempo;
    uint8_t octave;
    uint8_t defaultLength;
    uint8_t currentNote;
    uint16_t noteTicksElapsed;
    uint16_t noteTicks;
    uint16_t lengthTable[7];
    // Semitones above C of the letters A..G, indexed by (code mod 16) - 1.
    static constexpr uint8_t LetterSemitones[7] = {9, 11, 0, 2, 4, 5, 7};
    // Streaming
    int32_t currentQuarter;
    int32_t lastFilledQuarter;
    uint8_t *mmlTextBuffer;
};

// All zero at load; never allocated, copied or handed out.
extern EngineState Engine;

// Library frame and device lifecycle (lifecycle.cpp)
int32_t Open(int32_t length);
int32_t Close();
int32_t Reset();
int32_t Pause();
void ResetEngineState();
void PrimeDeviceBuffer();
void BuildNoteFrequencyTable();

// Event ring (event_ring.cpp)
int32_t SetEvent(int32_t slot, int32_t frequency);
int32_t GetPos();
int32_t SetSe(const int32_t *entries, int32_t count);

// Renderer (renderer.cpp)
int32_t Play();
int32_t SetTone(int32_t dutyCode, int32_t volume);
// Renders samples from writeIndex until writeIndex reaches playIndex (at least one).
void RenderToPlayIndex();

// MML reader (mml_reader.cpp)
void ReadNextNote();
void ComputeLengthTable();

// Streaming (mml_stream.cpp)
int32_t SetMml(const char *text, int32_t textLength);
void FillSlots(int32_t startSlot, int32_t count);
void RunQuarterCheck();

} // namespace zflit
