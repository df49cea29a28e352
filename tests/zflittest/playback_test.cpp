// The playback driver of zflittest against the simulated library: the exact
// library and platform calls of start-up, clicks, polls and shutdown, and
// what the simulated device then plays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "playback.h"
#include "recording_library.h"

namespace {

using namespace zflittest;
using zflittest_test::CallLog;
using zflittest_test::Sim;
using Log = std::vector<std::string>;

constexpr unsigned SamplesPerPoll = 1102;   // 50 ms at 22050 Hz
constexpr long PassSamples = 8192;          // what is rendered is heard one pass later
constexpr long TicksBeforeLoop = 32;        // the quarter rest of the head
constexpr long LoopTicks = DemoTuneLoopTicks;

// First sample of tick `tick` (0 = the first after the open): ticks of 368
// and 367 samples by turns.
long TickStart(long tick) { return tick / 2 * 735 + tick % 2 * 368; }
// Where the device plays the first sample of that tick.
long HeardAt(long tick) { return TickStart(tick) + PassSamples; }

class PlaybackTest : public testing::Test {
  protected:
    void SetUp() override { zflittest_test::ReloadSimulatedLibrary(); }
    void TearDown() override {
        if (zflittest_test::PollTimerRunning()) StopSound();
    }

    // The device plays `samples` samples while the poll timer fires in steps
    // of at most `step`; what it plays is appended to capture.
    void Run(long samples, unsigned step = SamplesPerPoll) {
        while (samples > 0) {
            const unsigned now = samples < step ? static_cast<unsigned>(samples) : step;
            Sim().advance(now);
            samples -= now;
            if (zflittest_test::PollTimerRunning()) PollSound();
            TakeCapture();
        }
    }

    // Polls in small steps until the coming tick's slot is `slot`.
    void RunUntilSlot(int32_t slot) {
        for (int guard = 0; guard < 100000 && Sim().getPos() != slot; ++guard) Run(64, 64);
        ASSERT_EQ(Sim().getPos(), slot);
    }

    void TakeCapture() {
        unsigned char chunk[4096];
        for (int got; (got = Sim().takeCapture(chunk, sizeof chunk)) > 0;) capture.insert(capture.end(), chunk, chunk + got);
    }

    // Lengths of the runs of equal samples that lie wholly inside
    // [from, to): for a square wave, its half periods.
    std::set<long> RunLengths(long from, long to) const {
        std::set<long> lengths;
        long start = from;
        for (long i = from + 1; i < to && i < static_cast<long>(capture.size()); ++i) {
            if (capture[i] != capture[i - 1]) {
                if (start != from) lengths.insert(i - start);
                start = i;
            }
        }
        return lengths;
    }

    std::vector<unsigned char> capture;
};

Log StartUpCalls() {
    Log calls = {"zFlitOpen(8192)", "zFlitSetTone(2, 10)", std::string("CopyText(TuneText, \"") + DemoTuneHead + "\")"};
    for (const char *phrase : DemoTunePhrases) calls.push_back(std::string("AppendText(TuneText, \"") + phrase + "\")");
    calls.insert(calls.end(), {"TextLength(TuneText) = 603", "zFlitSetMml(TuneText, 603)", "StartPollTimer(0, 50)"});
    return calls;
}

const Log ShutdownCalls = {"StopPollTimer(0)", "zFlitClose()", "DeleteUiObjects()", "PostQuit(0)"};

TEST_F(PlaybackTest, StartUpOpensSetsTheToneLoadsTheBuiltTuneThenStartsTheTimer) {
    StartSound();
    EXPECT_EQ(CallLog(), StartUpCalls());
    EXPECT_EQ(Sim().state(), 2) << "the device plays the looping buffer";
    EXPECT_EQ(zflittest_test::LoadedTuneText(), std::string(TuneText));
}

TEST_F(PlaybackTest, TuneTextHasTheDemoTunesShape) {
    StartSound();
    const std::string tune(TuneText);
    ASSERT_EQ(tune.size(), 603u);
    for (int i = 604; i < DemoTuneCapacity; ++i) ASSERT_EQ(TuneText[i], '\0') << "byte " << i;

    ASSERT_EQ(tune.substr(0, 10), "T110L64R4[");
    ASSERT_EQ(tune.back(), ']');
    // Every note has its own octave and no length: treble, bass, off-beat.
    const std::regex group("O5([A-G]\\+?)O3([A-G]\\+?)O4([RC])");
    const std::string body = tune.substr(10, tune.size() - 11);
    std::vector<std::smatch> groups;
    for (std::sregex_iterator it(body.begin(), body.end(), group), end; it != end; ++it) groups.push_back(*it);
    ASSERT_EQ(groups.size(), 64u);
    std::size_t covered = 0;
    for (const auto &g : groups) {
        ASSERT_EQ(static_cast<std::size_t>(g.position()), covered) << "text between groups";
        covered += g.length();
    }
    ASSERT_EQ(covered, body.size());

    for (int phrase = 0; phrase < 8; ++phrase) {
        SCOPED_TRACE("phrase " + std::to_string(phrase + 1));
        const bool last = phrase == 7;
        for (int n = 0; n < 8; ++n) {
            const auto &g = groups[phrase * 8 + n];
            EXPECT_EQ(g[2], groups[phrase * 8][2]) << "bass of group " << n + 1;
            const int trebleLead = last || n < 4 ? 0 : 4;
            EXPECT_EQ(g[1], groups[phrase * 8 + trebleLead][1]) << "treble of group " << n + 1;
            const bool offBeatC = last ? n % 2 == 0 : n == 4;
            EXPECT_EQ(g[3], offBeatC ? "C" : "R") << "third note of group " << n + 1;
        }
        if (!last) {
            EXPECT_NE(groups[phrase * 8][1], groups[phrase * 8 + 4][1]) << "the treble moves in the fifth group";
        }
    }
}

// The frequency heard in the second half of a tick, from whole periods of
// the square wave (pairs of runs) that begin with the run under its middle
// and end within the tick; 0 for silence. By the middle, the voice has taken
// up the tick's note: the longest period of the tune (131 Hz, 168 samples) is
// shorter than half a tick.
double FrequencyHeard(const std::vector<unsigned char> &samples, long tick) {
    const long middle = (HeardAt(tick) + HeardAt(tick + 1)) / 2;
    const long tickEnd = HeardAt(tick + 1);
    if (samples[middle] == 128) return 0;
    long start = middle;
    while (samples[start - 1] == samples[middle]) --start;
    long end = start;
    long periods = 0;
    for (;;) {
        long next = end;
        for (int run = 0; run < 2; ++run) {
            const unsigned char level = samples[next];
            while (samples[next] == level) ++next;
        }
        if (periods > 0 && next > tickEnd) break;
        end = next;
        ++periods;
        if (next > tickEnd) break;
    }
    return 22050.0 * static_cast<double>(periods) / static_cast<double>(end - start);
}

// Equal temperament, A of octave 4 at 440 Hz.
double NoteFrequency(const std::string &note, int octave) {
    static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    int semitone = semitones[note[0] - 'A'] + (note.size() > 1 ? 1 : 0);
    return 440.0 * std::pow(2.0, (semitone - 9) / 12.0 + (octave - 4));
}

TEST_F(PlaybackTest, TunePlaysItsNotesAsALoopOf384Ticks) {
    StartSound();
    constexpr long Passes = 4; // past the end of the 1200-slot ring
    const long ticks = TicksBeforeLoop + Passes * LoopTicks;
    Run(HeardAt(ticks) + 1000);
    ASSERT_GE(capture.size(), static_cast<std::size_t>(HeardAt(ticks) + 1000));

    // What the text says each tick of one pass sounds: every group's treble
    // (octave 5), bass (octave 3) and off-beat (octave 4), two ticks each.
    std::vector<double> pass;
    const std::regex group("O5([A-G]\\+?)O3([A-G]\\+?)O4([RC])");
    const std::string tune(TuneText);
    for (std::sregex_iterator it(tune.begin(), tune.end(), group), end; it != end; ++it) {
        const double notes[3] = {NoteFrequency((*it)[1], 5), NoteFrequency((*it)[2], 3),
                                 (*it)[3] == "C" ? NoteFrequency("C", 4) : 0.0};
        for (double note : notes) pass.insert(pass.end(), 2, note);
    }
    ASSERT_EQ(static_cast<long>(pass.size()), LoopTicks);

    for (long tick = 0; tick < ticks; ++tick) {
        const double expected = tick < TicksBeforeLoop ? 0.0 : pass[(tick - TicksBeforeLoop) % LoopTicks];
        const double heard = FrequencyHeard(capture, tick);
        if (expected == 0) {
            ASSERT_EQ(heard, 0) << "tick " << tick << " should be silent";
        } else {
            ASSERT_NEAR(heard / expected, 1.0, 0.015) /* a semitone is 6 % */ << "tick " << tick << ": heard " << heard << " Hz, want " << expected;
        }
    }
}

TEST_F(PlaybackTest, Se1At1195WritesEveryOtherSlotAndLetsTheLibraryWrapThem) {
    StartSound();
    RunUntilSlot(1195);
    CallLog().clear();
    PlaySe1();
    EXPECT_EQ(CallLog(), (Log{"zFlitGetPos() = 1195", "zFlitSetEvent(1197, 440)", "zFlitSetEvent(1199, 220)",
                              "zFlitSetEvent(1201, 110)", "zFlitSetEvent(1203, 55)"}));

    Run(HeardAt(1210) - static_cast<long>(capture.size()));
    // Half periods: 440 Hz 25 samples, 110 Hz 100, 55 Hz 200; none of them is
    // in the tune. Slots 1201 and 1203 are slots 1 and 3 of the next round,
    // which the ticks 1201 and 1203 read.
    const struct {
        long tick;
        long halfPeriod;
    } effect[] = {{1197, 25}, {1201, 100}, {1203, 200}};
    for (const auto &e : effect) {
        SCOPED_TRACE("tick " + std::to_string(e.tick));
        EXPECT_EQ(RunLengths(HeardAt(e.tick), HeardAt(e.tick + 1) + 2 * e.halfPeriod).count(e.halfPeriod), 1u);
    }
    EXPECT_EQ(RunLengths(HeardAt(1100), HeardAt(1196)).count(25), 0u) << "440 Hz only after the click";
}

TEST_F(PlaybackTest, Se2LaysItsTableAfterTheComingSlot) {
    StartSound();
    RunUntilSlot(700);
    CallLog().clear();
    PlaySe2();
    EXPECT_EQ(CallLog(), Log{"zFlitSetSe(Se2Table, 12)"});

    Run(HeardAt(720) - static_cast<long>(capture.size()));
    // 1975 Hz (half periods of 6 and 5 samples, higher than any tune note)
    // sounds in slots 707 to 710 only.
    const std::set<long> burst = RunLengths(HeardAt(707), HeardAt(711));
    EXPECT_EQ(burst.count(6), 1u);
    EXPECT_EQ(burst.count(5), 1u);
    EXPECT_EQ(RunLengths(HeardAt(690), HeardAt(706)).count(6), 0u);
    EXPECT_EQ(RunLengths(HeardAt(712), HeardAt(720)).count(6), 0u);
}

TEST_F(PlaybackTest, EachPollRendersOnceAndShutdownStopsTheTimerBeforeClosing) {
    StartSound();
    CallLog().clear();
    Run(3 * SamplesPerPoll);
    EXPECT_EQ(CallLog(), (Log{"zFlitPlay()", "zFlitPlay()", "zFlitPlay()"}));
    EXPECT_GT(Sim().getPos(), 0) << "the polls rendered ticks";

    CallLog().clear();
    StopSound();
    EXPECT_EQ(CallLog(), ShutdownCalls);
    EXPECT_EQ(Sim().state(), 0) << "device closed";
    EXPECT_EQ(Sim().calls("close"), 1);
    const int playsBefore = Sim().calls("position");
    Run(3 * SamplesPerPoll);
    EXPECT_EQ(Sim().calls("position"), playsBefore) << "no poll after the timer stopped";
}

TEST_F(PlaybackTest, WithoutADeviceEverythingRunsAndNothingSounds) {
    Sim().setOpenFails(1);
    StartSound();
    EXPECT_EQ(CallLog(), StartUpCalls()) << "the same calls, results unexamined";
    Run(5 * SamplesPerPoll);

    CallLog().clear();
    PlaySe1();
    PlaySe2();
    // The closed library answers -2, so SE1 starts at slot 0; all refused.
    EXPECT_EQ(CallLog(), (Log{"zFlitGetPos() = -2", "zFlitSetEvent(0, 440)", "zFlitSetEvent(2, 220)",
                              "zFlitSetEvent(4, 110)", "zFlitSetEvent(6, 55)", "zFlitSetSe(Se2Table, 12)"}));
    Run(5 * SamplesPerPoll);
    EXPECT_TRUE(capture.empty()) << "nothing played";

    CallLog().clear();
    StopSound();
    EXPECT_EQ(CallLog(), ShutdownCalls);
    EXPECT_EQ(Sim().state(), 0);
}

} // namespace
