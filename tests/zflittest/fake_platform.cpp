/*
 * Turns each platform call into a text entry in the shared CallLog, arguments included, so tests
 * can compare whole call sequences. No timer runs here: starting and stopping it only log and flip
 * a flag.
 */
#include "fake_platform.h"

#include <cstring>
#include <string>

#include "platform.h"
#include "playback.h"
#include "recording_library.h"

namespace zflittest_test {

namespace {
// One flag for all timer ids; only StopPollTimer clears it, so it outlasts a test that leaves it
// set.
bool pollTimerRunning = false;

// Compares addresses, not contents: an equal text in another buffer is still "another buffer".
std::string Describe(const char *text) { return text == zflittest::TuneText ? "TuneText" : "another buffer"; }
} // namespace

bool PollTimerRunning() { return pollTimerRunning; }

} // namespace zflittest_test

namespace zflittest {

using zflittest_test::CallLog;

void StartPollTimer(int32_t timerId, uint32_t periodMilliseconds) {
    CallLog().push_back("StartPollTimer(" + std::to_string(timerId) + ", " + std::to_string(periodMilliseconds) + ")");
    zflittest_test::pollTimerRunning = true;
}

void StopPollTimer(int32_t timerId) {
    CallLog().push_back("StopPollTimer(" + std::to_string(timerId) + ")");
    zflittest_test::pollTimerRunning = false;
}

void DeleteUiObjects() { CallLog().push_back("DeleteUiObjects()"); }

void PostQuit(int32_t exitCode) { CallLog().push_back("PostQuit(" + std::to_string(exitCode) + ")"); }

void CopyText(char *destination, const char *source) {
    CallLog().push_back("CopyText(" + zflittest_test::Describe(destination) + ", \"" + source + "\")");
    std::strcpy(destination, source);
}

void AppendText(char *destination, const char *source) {
    CallLog().push_back("AppendText(" + zflittest_test::Describe(destination) + ", \"" + source + "\")");
    // Writes from the destination's terminator on, so the CopyText that begins the text must come
    // first.
    std::strcat(destination, source);
}

int32_t TextLength(const char *text) {
    // Measured before logging because the entry carries the result, as in "TextLength(TuneText) =
    // 603".
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    CallLog().push_back("TextLength(" + zflittest_test::Describe(text) + ") = " + std::to_string(length));
    return length;
}

} // namespace zflittest
