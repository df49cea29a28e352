/* The simulated output device of the zflit_sim build: a threadless,
 * deterministic stand-in for the audio device that a test drives by hand.
 * zflit_sim exports everything in zflit.h plus these. */
#ifndef ZFLIT_SIM_H
#define ZFLIT_SIM_H

#include "zflit.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Devices the system reports (1 when the library is loaded). */
ZFLIT_API void ZFLIT_CALL zFlitSimSetDeviceCount(int count);
/* Nonzero: every later open fails until set back to 0. */
ZFLIT_API void ZFLIT_CALL zFlitSimSetOpenFails(int fails);
/* Plays `samples` samples, appending each to the capture. */
ZFLIT_API void ZFLIT_CALL zFlitSimAdvance(unsigned int samples);
/* Samples played since the device's last reset (the position query). */
ZFLIT_API unsigned int ZFLIT_CALL zFlitSimGetCount(void);
/* Sets the count as though `count` samples of the block had been played. */
ZFLIT_API void ZFLIT_CALL zFlitSimSetCount(unsigned int count);
/* Moves the oldest min(max, captured) samples into `out`; returns how many. */
ZFLIT_API int ZFLIT_CALL zFlitSimTakeCapture(unsigned char *out, int max);
/* 0 closed, 1 open and idle, 2 playing, 3 paused. */
ZFLIT_API int ZFLIT_CALL zFlitSimState(void);
/* Calls of a device operation since load: "getnumdevs", "open", "reset",
 * "prepare", "write", "unprepare", "pause", "restart", "position", "close";
 * -1 for any other name. */
ZFLIT_API int ZFLIT_CALL zFlitSimCalls(const char *operation);

#ifdef __cplusplus
}
#endif

#endif
