// What the playback driver needs from the window system. Each window file
// (main_gtk.cpp, main_win32.cpp) defines these plain functions, and the
// program links exactly one of them; the tests link a fake that records.
#pragma once

#include <cstdint>

namespace zflittest {

// Starts the poll timer of the main window: from now on PollSound runs every
// `periodMilliseconds` on the window thread.
void StartPollTimer(int32_t timerId, uint32_t periodMilliseconds);
// Stops the timer that StartPollTimer started with the same identifier.
void StopPollTimer(int32_t timerId);
// Releases the font and the background brush (or what stands for them).
void DeleteUiObjects();
// Ends the message loop; the process then exits with code 0.
void PostQuit(int32_t exitCode);

// The platform's string calls: copy with terminator, append, length without
// terminator. No bounds: the caller guarantees the room.
void CopyText(char *destination, const char *source);
void AppendText(char *destination, const char *source);
int32_t TextLength(const char *text);

} // namespace zflittest
