// The platform calls of the playback driver, recorded into the same log as
// the library calls; the string calls do what the platform's would.
#pragma once

namespace zflittest_test {

// True between StartPollTimer and StopPollTimer: the test polls only then,
// as a window's timer would.
bool PollTimerRunning();

} // namespace zflittest_test
