// pitch_track: finds the pitch of a monophonic recording, window by window,
// and checks recordings against what was expected. Tests of real playback
// (PulseAudio, Wine) use it to compare what a device played with what the
// simulated device says it should have played.
//
// Pitch comes from the intervals between rising edges of the signal (with
// hysteresis, so ringing after resampling does not add edges): exact for the
// square waves this project plays, usable for any single voice. Each window's
// frequency averages the edge intervals that overlap it, so low notes whose
// period is longer than a window are still measured.
#include <sndfile.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Recording {
    std::vector<float> samples; // mono, full scale ±1
    double rate = 0;
};

// Reads the whole file at once and averages its channels into one. On failure the message is
// already printed, so callers only need to return their exit code.
bool ReadRecording(const std::string &path, Recording &out) {
    SF_INFO info{};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "pitch_track: cannot read %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    out.rate = info.samplerate;
    // Sized by the frames actually read, not by the count in the header, so a short read leaves no
    // made-up silence at the end.
    out.samples.assign(static_cast<std::size_t>(got), 0.0f);
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0;
        // Channels are interleaved: in a stereo file, frame 3 sits at indexes 6 and 7. The mean,
        // unlike the sum, stays within full scale.
        for (int c = 0; c < info.channels; ++c) sum += frames[static_cast<std::size_t>(i * info.channels + c)];
        out.samples[static_cast<std::size_t>(i)] = sum / static_cast<float>(info.channels);
    }
    return true;
}

// A negative hopMs only marks "not given" and has to be replaced before Track runs, because Track
// steps through the file by it. main does this once it knows which command was chosen.
struct TrackSettings {
    double windowMs = 1000.0 / 60.0; // one tick of the library
    double hopMs = -1;               // step between windows; below 0: the default
    double minHz = 25;
    double maxHz = 13000;
    double minLevel = 0.01; // peak below this (full scale) is silence
};

struct Window {
    double time;      // start of the window, seconds
    double frequency; // 0: silent
    double level;     // peak, full scale
};

// Rising edges: the signal crosses +threshold after having been below
// -threshold; the threshold follows the local peak.
std::vector<double> RisingEdges(const Recording &rec, const TrackSettings &settings) {
    const std::vector<float> &x = rec.samples;
    const std::size_t n = x.size();
    // Local peak over ±10 ms, via a running maximum over blocks.
    const std::size_t block = std::max<std::size_t>(1, static_cast<std::size_t>(rec.rate * 0.010));
    // The count is rounded up and one spare block is added, so the list is never empty, even for a
    // recording without samples.
    std::vector<float> blockPeak((n + block - 1) / block + 1, 0.0f);
    for (std::size_t i = 0; i < n; ++i) blockPeak[i / block] = std::max(blockPeak[i / block], std::fabs(x[i]));
    std::vector<double> edges;
    bool low = false;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t b = i / block;
        float peak = blockPeak[b];
        if (b > 0) peak = std::max(peak, blockPeak[b - 1]);
        if (b + 1 < blockPeak.size()) peak = std::max(peak, blockPeak[b + 1]);
        // The threshold is 30 % of the nearby peak, so quiet and loud notes are treated alike: a
        // peak of 0.5 gives 0.15. The floor at half the silence level keeps faint noise between
        // notes from producing edges.
        const float threshold = std::max(0.3f * peak, static_cast<float>(settings.minLevel) * 0.5f);
        // A dip below the negative threshold arms the detector, and the next rise above the
        // positive one fires it once. Ripples that stay between the two thresholds change nothing.
        if (x[i] < -threshold) {
            low = true;
        } else if (low && x[i] > threshold) {
            low = false;
            // Place the edge where the signal crossed zero, for sub-sample timing.
            double position = static_cast<double>(i);
            // Looks back over at most eight samples for the zero crossing and interpolates in a
            // straight line: from -0.2 to 0.6 the crossing lies a quarter of the way along. If
            // none is found, the sample that passed the threshold stands as the edge.
            for (std::size_t j = i; j > 0 && j + 8 > i; --j) {
                if (x[j - 1] <= 0 && x[j] > 0) {
                    position = (j - 1) + static_cast<double>(-x[j - 1]) / (x[j] - x[j - 1]);
                    break;
                }
            }
            edges.push_back(position);
        }
    }
    return edges;
}

// Measures each window from the edge intervals that overlap it, so at least two edges are needed
// before any pitch can appear. Edges are found once over the whole recording, which lets a window
// use intervals that begin before it or end after it.
std::vector<Window> Track(const Recording &rec, const TrackSettings &settings) {
    const std::vector<double> edges = RisingEdges(rec, settings);
    const double hop = rec.rate * settings.hopMs / 1000.0;
    const double length = rec.rate * settings.windowMs / 1000.0;
    // The pitch limits become interval limits in samples: at 44100 Hz, 25 Hz is 1764 samples and
    // 13000 Hz is about 3.4.
    const double longest = rec.rate / settings.minHz;
    const double shortest = rec.rate / settings.maxHz;
    std::vector<Window> windows;
    std::size_t firstEdge = 0;
    struct Piece {
        double interval, overlap;
    };
    std::vector<Piece> pieces;
    // Only windows that fit wholly inside the recording are measured; the small allowance keeps
    // rounding from dropping one that ends exactly at the last sample. A recording shorter than a
    // window gives an empty list.
    for (double start = 0; start + length <= static_cast<double>(rec.samples.size()) + 1e-9; start += hop) {
        const double end = start + length;
        float peak = 0;
        for (std::size_t i = static_cast<std::size_t>(start); i < static_cast<std::size_t>(end) && i < rec.samples.size(); ++i) {
            peak = std::max(peak, std::fabs(rec.samples[i]));
        }
        while (firstEdge + 1 < edges.size() && edges[firstEdge + 1] <= start) ++firstEdge;
        // The edge intervals that overlap the window, and by how much.
        pieces.clear();
        // Starts from the last edge at or before the window, so an interval already under way is
        // counted. firstEdge carries over between windows and never moves back, which is sound
        // only because start keeps growing.
        for (std::size_t e = firstEdge; e + 1 < edges.size() && edges[e] < end; ++e) {
            const double a = edges[e], b = edges[e + 1];
            const double interval = b - a;
            // Too long an interval is a gap between sounds, not a period. The lower limit is
            // halved because single periods of a very high note can come out shorter than their
            // mean.
            if (b <= start || interval > longest || interval < shortest * 0.5) continue;
            // Only the part inside the window counts: an interval from 100 to 200 in a window from
            // 150 to 400 weighs 50.
            const double overlap = std::min(b, end) - std::max(a, start);
            if (overlap > 0) pieces.push_back({interval, overlap});
        }
        // Where a window spans a change of note, the note that fills more of
        // it wins: intervals are grouped (neighbours within a sample or 3 %,
        // which keeps the uneven periods of one high note together), and the
        // group with the most overlap gives the mean interval.
        std::sort(pieces.begin(), pieces.end(), [](const Piece &x, const Piece &y) { return x.interval < y.interval; });
        double bestOverlap = 0, bestInterval = 0;
        for (std::size_t i = 0; i < pieces.size();) {
            double overlap = 0, weighted = 0;
            std::size_t j = i;
            // Needs the pieces sorted by interval, since each is compared only with the one before
            // it. Intervals 100, 101, 102 and 200 form two groups, the first three together and
            // 200 alone. The body runs at least once, so every group has a member and the outer
            // loop always moves on.
            do {
                overlap += pieces[j].overlap;
                weighted += pieces[j].overlap * pieces[j].interval;
                ++j;
            } while (j < pieces.size() &&
                     pieces[j].interval - pieces[j - 1].interval <= std::max(1.05, 0.03 * pieces[j - 1].interval));
            // Strictly greater, so when two groups fill the window equally the one with shorter
            // intervals, the higher pitch, is kept.
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                // Mean weighted by overlap: 100 samples with weight 300 and 102 with weight 100
                // give 100.5.
                bestInterval = weighted / overlap;
            }
            i = j;
        }
        Window w{start / rec.rate, 0.0, peak};
        // The frequency stays 0 when the window is too quiet, even if edges were found, and also
        // when it is loud but no usable interval overlaps it. Later steps treat both as silence.
        if (peak >= settings.minLevel && bestOverlap > 0) w.frequency = rec.rate / bestInterval;
        windows.push_back(w);
    }
    return windows;
}

// Signed distance in hundredths of a semitone: 880 against 440 gives 1200. Neither value may be
// zero, which SamePitch sees to before calling.
double Cents(double a, double b) { return 1200.0 * std::log2(a / b); }

bool SamePitch(double a, double b, double toleranceCents) {
    // Silence is stored as 0 and matches only silence; this also keeps zero out of the logarithm.
    if (a == 0 || b == 0) return a == 0 && b == 0;
    return std::fabs(Cents(a, b)) <= toleranceCents;
}

std::vector<Window> Between(const std::vector<Window> &all, double from, double to) {
    std::vector<Window> out;
    for (const Window &w : all) {
        // The start is included and the end is not, and both are compared with a window's start
        // time. A negative end means up to the last window.
        if (w.time >= from && (to < 0 || w.time < to)) out.push_back(w);
    }
    return out;
}

// Runs of windows with one pitch (silence included), merged across single
// odd windows at note changes.
struct Run {
    double start, end, frequency;
};

// Each window is compared with the pitch of the run's first window, which stays the run's
// frequency. A slow glide therefore begins a new run once it has moved beyond the tolerance from
// where the run began, even if its neighbours are close.
std::vector<Run> Runs(const std::vector<Window> &windows, double hopSeconds, double toleranceCents) {
    std::vector<Run> runs;
    for (const Window &w : windows) {
        if (!runs.empty() && SamePitch(runs.back().frequency, w.frequency, toleranceCents)) {
            // A run ends one hop after its last window starts, not one window length, so
            // neighbouring runs meet without overlapping when windows do overlap.
            runs.back().end = w.time + hopSeconds;
        } else {
            runs.push_back({w.time, w.time + hopSeconds, w.frequency});
        }
    }
    return runs;
}

int TrackCommand(const std::string &path, const TrackSettings &settings, double from, double to) {
    Recording rec;
    if (!ReadRecording(path, rec)) return 1;
    std::printf("# time_s\tfrequency_hz\tpeak\n");
    // The stretch is cut out after tracking, so windows at its edges are still measured with the
    // sound around them.
    for (const Window &w : Between(Track(rec, settings), from, to)) {
        std::printf("%.4f\t%.1f\t%.4f\n", w.time, w.frequency, w.level);
    }
    return 0;
}

struct MatchSettings {
    double toleranceCents = 50;
    double minAgreement = 0.9;
    double maxOffset = 10;      // seconds the recording may lag or lead
    double minCoverage = 0.8;   // part of the expected stretch the recording must cover
    double from = 0, to = -1;   // stretch of the expected file compared
};

// Slides the recording against the expected file one hop at a time, scores each shift by the share
// of windows whose pitch agrees, and passes if the best shift reaches minAgreement. One shift has
// to serve the whole stretch, so a recording that drifts in time loses agreement.
int MatchCommand(const std::string &expectedPath, const std::string &recordedPath, TrackSettings settings,
                 const MatchSettings &match) {
    Recording expectedRec, recordedRec;
    if (!ReadRecording(expectedPath, expectedRec) || !ReadRecording(recordedPath, recordedRec)) return 1;
    // Fine hops for alignment; each window still spans a tick of sound, so
    // both files are seen through the same frame.
    const std::vector<Window> expected = Between(Track(expectedRec, settings), match.from, match.to);
    // The recording is tracked whole, not cut to the stretch, because the matching part may lie
    // earlier or later. Its window index therefore counts hops from time 0.
    const std::vector<Window> recorded = Track(recordedRec, settings);
    if (expected.empty()) {
        std::fprintf(stderr, "pitch_track: %s has no sound in the stretch compared\n", expectedPath.c_str());
        return 1;
    }
    const double hopSeconds = settings.hopMs / 1000.0;
    std::size_t voiced = 0;
    // A silent expectation is refused, since any silent recording would match it perfectly.
    for (const Window &w : expected) voiced += w.frequency > 0;
    if (voiced == 0) {
        std::fprintf(stderr, "pitch_track: the expected stretch of %s is silent\n", expectedPath.c_str());
        return 1;
    }
    // Offset in windows of the recording against the expected file: recorded
    // window k + shift holds expected window k.
    const long first = static_cast<long>(std::lround(expected.front().time / hopSeconds));
    const long maxShift = static_cast<long>(match.maxOffset / hopSeconds);
    // Pitches in octaves (silence far below anything heard), so that the
    // search compares numbers only.
    auto octaves = [](const std::vector<Window> &windows) {
        std::vector<double> out;
        // Two silences differ by 0 and agree, while a silence and a note lie hundreds of octaves
        // apart, beyond any tolerance the option accepts.
        for (const Window &w : windows) out.push_back(w.frequency > 0 ? std::log2(w.frequency) : -1000.0);
        return out;
    };
    const std::vector<double> expectedOctaves = octaves(expected), recordedOctaves = octaves(recorded);
    // The octave values are base-2 logarithms, so 50 cents becomes about 0.042.
    const double tolerance = match.toleranceCents / 1200.0;
    long bestShift = 0;
    double bestScore = -1;
    std::size_t bestCompared = 0;
    for (long shift = -maxShift; shift <= maxShift; ++shift) {
        std::size_t agree = 0, compared = 0;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const long r = first + static_cast<long>(k) + shift;
            // Windows that fall outside the recording are left out of the score instead of
            // counting as wrong; the coverage test below limits how many may be missing.
            if (r < 0 || r >= static_cast<long>(recorded.size())) continue;
            ++compared;
            agree += std::fabs(expectedOctaves[k] - recordedOctaves[static_cast<std::size_t>(r)]) <= tolerance;
        }
        // Without this, a shift leaving only a few windows in common could score 100 %. With 1000
        // expected windows and a minimum of 0.8, at least 800 must have been compared.
        if (compared < match.minCoverage * static_cast<double>(expected.size())) continue;
        const double score = static_cast<double>(agree) / static_cast<double>(compared);
        // A tie keeps the earlier shift in the search, which runs from the most negative upwards.
        if (score > bestScore) {
            bestScore = score;
            bestShift = shift;
            bestCompared = compared;
        }
    }
    std::printf("tolerances: pitch within %.0f cents, at least %.0f%% of the %.1f ms windows (every %.1f ms) "
                "agreeing, recording covering at least %.0f%% of the expected stretch, offset within %.1f s\n",
                match.toleranceCents, match.minAgreement * 100, settings.windowMs, settings.hopMs,
                match.minCoverage * 100, match.maxOffset);
    // Scores are never negative, so the starting value of -1 surviving means that no shift passed
    // the coverage test.
    if (bestScore < 0) {
        std::printf("FAIL: the recording (%.2f s) does not cover enough of the expected stretch (%.2f s)\n",
                    recordedRec.samples.size() / recordedRec.rate, expected.size() * hopSeconds);
        return 1;
    }
    std::printf("offset %.3f s (recording later than expected by this much), %zu windows compared, "
                "%.1f%% agree\n",
                bestShift * hopSeconds, bestCompared, bestScore * 100);
    // Where they differ, for the log.
    int shown = 0;
    for (std::size_t k = 0; k < expected.size() && shown < 10; ++k) {
        const long r = first + static_cast<long>(k) + bestShift;
        if (r < 0 || r >= static_cast<long>(recorded.size())) continue;
        const Window &rw = recorded[static_cast<std::size_t>(r)];
        if (!SamePitch(expected[k].frequency, rw.frequency, match.toleranceCents)) {
            std::printf("  differs at %.3f s: expected %.1f Hz, recorded %.1f Hz\n", expected[k].time,
                        expected[k].frequency, rw.frequency);
            ++shown;
        }
    }
    const bool ok = bestScore >= match.minAgreement;
    std::printf("%s\n", ok ? "MATCH" : "FAIL: pitches differ");
    return ok ? 0 : 1;
}

// Walks the runs once and looks only for the next wanted pitch, skipping whatever does not fit.
// Wanted 440, 220 is found in 440, 330, 220. A run satisfies at most one entry, so a pitch listed
// twice needs two separate runs.
int SequenceCommand(const std::string &path, TrackSettings settings, const std::vector<double> &wanted,
                    double toleranceCents, double minMs, double from, double to) {
    Recording rec;
    if (!ReadRecording(path, rec)) return 1;
    const double hopSeconds = settings.hopMs / 1000.0;
    const std::vector<Run> runs = Runs(Between(Track(rec, settings), from, to), hopSeconds, toleranceCents);
    std::size_t next = 0;
    std::printf("tolerances: pitch within %.0f cents, each held at least %.1f ms\n", toleranceCents, minMs);
    for (const Run &run : runs) {
        if (next == wanted.size()) break;
        // The allowance lets a run of exactly the minimum length pass despite rounding in its
        // times.
        if (run.frequency > 0 && (run.end - run.start) * 1000 >= minMs - 1e-9 &&
            SamePitch(run.frequency, wanted[next], toleranceCents)) {
            std::printf("  %.1f Hz at %.3f .. %.3f s (measured %.1f Hz)\n", wanted[next], run.start, run.end, run.frequency);
            ++next;
        }
    }
    if (next == wanted.size()) {
        std::printf("FOUND all %zu in order\n", wanted.size());
        return 0;
    }
    // Reached only with entries left over, so wanted[next] is a valid element.
    std::printf("FAIL: %.1f Hz (number %zu of the list) not found in order; pitches heard:\n", wanted[next], next + 1);
    int shown = 0;
    for (const Run &run : runs) {
        // The counter moves only for runs with a pitch, so silences do not use up the 40 lines.
        if (run.frequency > 0 && shown++ < 40) std::printf("  %.3f .. %.3f s: %.1f Hz\n", run.start, run.end, run.frequency);
    }
    return 1;
}

int SilentCommand(const std::string &path, double from, double to, double last, double maxLevel) {
    Recording rec;
    if (!ReadRecording(path, rec)) return 1;
    const double length = rec.samples.size() / rec.rate;
    // A given length from the end replaces both limits; it needs the file's length, so it cannot
    // be worked out before the file is read.
    if (last > 0) {
        from = length - last;
        to = length;
    }
    if (to < 0) to = length;
    // A stretch that is empty or runs past the end has to fail here: with no samples to look at,
    // the loop below would report silence. The end gets a tiny allowance for rounding.
    if (from >= length || to > length + 1e-6 || from >= to) {
        std::printf("FAIL: the file lasts %.3f s; %.3f .. %.3f s is not inside it\n", length, from, to);
        return 1;
    }
    float peak = 0;
    // Negative means nothing loud was found, because 0 is a valid time for a sound at the very
    // start.
    double loudAt = -1;
    for (std::size_t i = static_cast<std::size_t>(from * rec.rate); i < static_cast<std::size_t>(to * rec.rate) && i < rec.samples.size(); ++i) {
        const float level = std::fabs(rec.samples[i]);
        if (level > peak) peak = level;
        if (level > maxLevel && loudAt < 0) loudAt = i / rec.rate;
    }
    std::printf("peak %.4f of full scale in %.3f .. %.3f s (silent means at most %.4f)\n", peak, from, to, maxLevel);
    if (loudAt >= 0) {
        std::printf("FAIL: sound at %.3f s\n", loudAt);
        return 1;
    }
    std::printf("SILENT\n");
    return 0;
}

std::vector<double> ParseFrequencies(const std::string &text) {
    std::vector<double> out;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        std::size_t used = 0;
        const double value = std::stod(item, &used);
        // std::stod stops at the first character it cannot use, so the length check catches
        // "440x", where 3 of 4 characters are read. Writing the test as !(value > 0) refuses NaN
        // as well as zero and negatives.
        if (used != item.size() || !(value > 0)) throw CLI::ValidationError("--freqs", "not a list of positive numbers: " + text);
        out.push_back(value);
    }
    if (out.empty()) throw CLI::ValidationError("--freqs", "empty list");
    return out;
}

// The commands that measure pitch bind these options to the same settings object, which works
// because just one command runs per call. The lower bound on the hop keeps Track's loop moving
// forward.
void AddTrackOptions(CLI::App *command, TrackSettings &settings) {
    command->add_option("--window-ms", settings.windowMs, "window length in ms (default one 1/60 s tick)")
        ->check(CLI::Range(0.1, 1000.0));
    command->add_option("--hop-ms", settings.hopMs, "step between windows in ms (default: the window length; "
                                                    "match: 1 ms, for a fine offset)")
        ->check(CLI::Range(0.1, 1000.0));
    command->add_option("--min-hz", settings.minHz, "lowest pitch looked for")->check(CLI::Range(1.0, 100000.0));
    command->add_option("--max-hz", settings.maxHz, "highest pitch looked for")->check(CLI::Range(1.0, 100000.0));
    command->add_option("--min-level", settings.minLevel, "peak below which a window is silent (full scale 1)")
        ->check(CLI::Range(0.0, 1.0));
}

} // namespace

int main(int argc, char **argv) {
    CLI::App app{"Pitch of a monophonic recording, window by window, and checks against what was expected.\n"
                 "Exit 0: the check holds; 1: it does not (or a file cannot be read); 2: usage error."};
    app.require_subcommand(1);
    TrackSettings settings;
    // Shared by track, sequence and silent; match keeps its own pair in MatchSettings, which
    // applies to the expected file only.
    double from = 0, to = -1;

    std::string file;
    CLI::App *track = app.add_subcommand("track", "print time, frequency (0 = silent) and peak of each window");
    track->add_option("file", file, "WAV/FLAC/Ogg file, any rate")->required();
    AddTrackOptions(track, settings);
    track->add_option("--from", from, "start, seconds");
    track->add_option("--to", to, "end, seconds");

    std::string expectedPath, recordedPath;
    MatchSettings match;
    CLI::App *matchCommand =
        app.add_subcommand("match", "find the best time offset of a recording against the expected sound and check "
                                    "that the pitches agree, in order and on time, at that one offset");
    matchCommand->add_option("--expected", expectedPath, "what should have been played (e.g. zflit render)")->required();
    matchCommand->add_option("--recorded", recordedPath, "what was recorded")->required();
    matchCommand->add_option("--tolerance-cents", match.toleranceCents, "pitches this close agree (default 50)")
        ->check(CLI::Range(0.0, 1200.0));
    matchCommand->add_option("--min-agree", match.minAgreement, "part of windows that must agree (default 0.9)")
        ->check(CLI::Range(0.0, 1.0));
    matchCommand->add_option("--max-offset", match.maxOffset, "largest offset searched, seconds (default 10)")
        ->check(CLI::Range(0.0, 3600.0));
    matchCommand->add_option("--min-coverage", match.minCoverage,
                             "part of the expected stretch the recording must cover (default 0.8)")
        ->check(CLI::Range(0.0, 1.0));
    matchCommand->add_option("--from", match.from, "start of the expected stretch compared, seconds");
    matchCommand->add_option("--to", match.to, "end of the expected stretch compared, seconds");
    AddTrackOptions(matchCommand, settings);

    std::string frequencies;
    double sequenceTolerance = 50, minMs = 30;
    CLI::App *sequence =
        app.add_subcommand("sequence", "check that these pitches are heard in this order (others may come between)");
    sequence->add_option("file", file, "recording")->required();
    sequence->add_option("--freqs", frequencies, "comma-separated list in Hz, e.g. 440,220,110,55")->required();
    sequence->add_option("--tolerance-cents", sequenceTolerance, "default 50")->check(CLI::Range(0.0, 1200.0));
    sequence->add_option("--min-ms", minMs, "each pitch held at least this long (default 30)")->check(CLI::Range(0.0, 60000.0));
    sequence->add_option("--from", from, "start, seconds");
    sequence->add_option("--to", to, "end, seconds");
    AddTrackOptions(sequence, settings);

    double maxLevel = 0.01;
    CLI::App *silent = app.add_subcommand("silent", "check that a stretch is silent");
    silent->add_option("file", file, "recording")->required();
    silent->add_option("--from", from, "start, seconds (default 0)");
    silent->add_option("--to", to, "end, seconds (default the end)");
    double last = 0;
    silent->add_option("--last", last, "the last this many seconds of the file (instead of --from/--to)")
        ->check(CLI::PositiveNumber);
    silent->add_option("--max-level", maxLevel, "largest peak still silent, full scale 1 (default 0.01)")
        ->check(CLI::Range(0.0, 1.0));

    try {
        app.parse(argc, argv);
        // Compares two options with each other, so it can run only after parsing, when both values
        // are final.
        if (settings.minHz >= settings.maxHz) throw CLI::ValidationError("--min-hz", "must be below --max-hz");
        // The default depends on the command, so it is settled here: 1 ms for match, one window
        // length for the others.
        if (settings.hopMs < 0) settings.hopMs = *matchCommand ? 1.0 : settings.windowMs;
        if (*track) return TrackCommand(file, settings, from, to);
        if (*matchCommand) return MatchCommand(expectedPath, recordedPath, settings, match);
        if (*sequence) {
            return SequenceCommand(file, settings, ParseFrequencies(frequencies), sequenceTolerance, minMs, from, to);
        }
        // A command is required and the other three have been ruled out, so this must be silent.
        return SilentCommand(file, from, to, last, maxLevel);
    } catch (const CLI::CallForHelp &e) {
        // The help requests derive from ParseError, so they must be caught before it; otherwise
        // asking for help would end as a usage error with code 2.
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        std::fprintf(stderr, "pitch_track: %s\n", e.what());
        return 2;
    } catch (const std::invalid_argument &) {
        // ParseFrequencies lets std::stod's own exception through when an item has no number at
        // all, as in "440,,220"; it is not a CLI error, so it needs its own handler.
        std::fprintf(stderr, "pitch_track: --freqs: not a list of numbers: %s\n", frequencies.c_str());
        return 2;
    }
}
