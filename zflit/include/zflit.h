/* zflit: one square-wave voice, 8-bit mono PCM at 22050 Hz, driven by a
 * 1200-tick timeline that the host fills slot by slot, with sound-effect
 * arrays, or with MML tunes. The library owns no thread: poll zFlitPlay more
 * often than once per pass of the device buffer.
 *
 * Every argument and result is 32 bits wide. Calls must not overlap. */
#ifndef ZFLIT_H
#define ZFLIT_H

#include <stdint.h>

#if defined(_WIN32)
#define ZFLIT_CALL __stdcall
#else
#define ZFLIT_CALL
#endif

#if defined(ZFLIT_BUILDING) && !defined(_WIN32)
#define ZFLIT_API __attribute__((visibility("default")))
#else
#define ZFLIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes. zFlitGetPos and zFlitSetSe return a slot index (0..1199)
 * instead of StatusOk. */
enum zFlitStatus {
    StatusOk = 0,
    StatusNoDevice = -1,    /* no output device, or it would not open */
    StatusNotOpen = -2,     /* the library is closed */
    StatusBadArgument = -3  /* argument out of range, null pointer, missing buffer */
};

/* Opens the default output with a looping buffer of `length` samples
 * (0 = 4096, at most 32768). Also re-opens an open library. */
ZFLIT_API int32_t ZFLIT_CALL zFlitOpen(int32_t length);
ZFLIT_API int32_t ZFLIT_CALL zFlitClose(void);
/* Rewinds playback to slot 0 and restores volume 10, duty 50 %. */
ZFLIT_API int32_t ZFLIT_CALL zFlitReset(void);
/* Holds the output until the next zFlitPlay. */
ZFLIT_API int32_t ZFLIT_CALL zFlitPause(void);

/* Writes `frequency` (Hz, 0 = silence, low 16 bits kept) into slot
 * `slot` mod 1200; a negative slot is ignored. */
ZFLIT_API int32_t ZFLIT_CALL zFlitSetEvent(int32_t slot, int32_t frequency);
/* The slot the next tick will read. */
ZFLIT_API int32_t ZFLIT_CALL zFlitGetPos(void);
/* Writes up to 300 frequencies into the slots after the coming one; a 0
 * entry leaves its slot as it was. Returns the slot after the effect. */
ZFLIT_API int32_t ZFLIT_CALL zFlitSetSe(const int32_t *entries, int32_t count);

/* Renders up to the device's play position and keeps the tune streaming. */
ZFLIT_API int32_t ZFLIT_CALL zFlitPlay(void);
/* dutyCode 0: 12.5 %, 1: 25 %, 3: 75 %, other: 50 %; volume 0..15
 * (out of range: kept). */
ZFLIT_API int32_t ZFLIT_CALL zFlitSetTone(int32_t dutyCode, int32_t volume);

/* Copies a zero-terminated MML text and starts it; textLength is not read. */
ZFLIT_API int32_t ZFLIT_CALL zFlitSetMml(const char *text, int32_t textLength);

#ifdef __cplusplus
}
#endif

#endif
