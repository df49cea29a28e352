// zflit check and zflit roll: a diagnostic reading of an MML tune and a
// piano roll of what it streams into the ring. Both run the library's own
// reader (a private copy of the engine, see CMakeLists.txt) and watch it, so
// what they say is what plays.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace mmlcheck {

struct Diagnostic {
    int32_t offset; // byte offset in the file
    int32_t line;   // 1-based; LF, CR LF and a lone CR each end a line
    int32_t column; // 1-based, in bytes
    std::string message;
};

// A note or rest as the reader produced it.
struct Note {
    int32_t offset;     // of the command that produced it
    uint8_t note;       // 0..95 a pitch, 96 the rest, 97..255 silent
    uint16_t ticks;
    uint64_t startTick; // ticks of the tune before it
};

struct TuneReport {
    std::vector<Diagnostic> diagnostics; // in text order
    // The notes, up to the end of the tune or through the first pass of the
    // loop that is seen to repeat.
    std::vector<Note> notes;
    bool loops = false;
    bool passFound = true;     // false only when a looping tune hit the reading limit
    uint64_t endTicks = 0;      // a tune that ends: its ticks to the end
    uint64_t loopStartTick = 0; // a tune that loops: where its repetition starts
    uint64_t passTicks = 0;     // and the ticks of one pass of the loop
    int lowestNote = -1;        // lowest and highest sounding note, -1 when none sounds
    int highestNote = -1;
};

TuneReport CheckTune(const std::string &fileBytes);

// The first `ticks` ticks of the tune as the streaming writes them into the
// ring, with the notes they come from and the ticks where loop marks are read
// and where the reader jumps back to the mark.
struct TuneStream {
    std::vector<uint16_t> slots;     // tick t of the tune, in Hz (0 silence)
    std::vector<Note> notes;         // every note that starts before `ticks`
    std::vector<uint64_t> markTicks; // a '[' was read
    std::vector<uint64_t> repeatTicks; // a ']' went back to the mark
    bool ended = false;              // the tune ended within `ticks`
    uint64_t endTick = 0;
};

TuneStream StreamTune(const std::string &fileBytes, uint64_t ticks);

// "C4" for note 36; "rest" for 96; "silent" above.
std::string NoteName(int note);

// The roll of the tune as an SVG document; `seconds` 0 picks the whole tune
// that ends, or the start and two passes of one that loops.
std::string RollSvg(const std::string &fileBytes, const std::string &title, double seconds);

// Reads a whole file ("-": standard input); false with a message on failure.
bool ReadFileBytes(const std::string &path, std::string &bytes, std::string &error);
// The summary line of a report, without the file name.
std::string SummaryText(const TuneReport &report);

// The commands: exit codes 0 nothing reported / done, 1 something reported
// (check) or a failure (roll), 2 usage or unreadable input (check).
int RunCheck(const std::vector<std::string> &paths, std::ostream &out, std::ostream &err);
int RunRoll(const std::string &path, const std::string &outPath, double seconds, std::ostream &out,
            std::ostream &err);

} // namespace mmlcheck
