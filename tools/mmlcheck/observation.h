// What the checker learns from watching the reader: the notes, the loop
// events and the warnings, gathered by the observer calls (observer.cpp) while
// the engine copy streams a tune (stream.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mmlcheck.h"
#include "text_position.h"

namespace mmlcheck {

enum class WarningKind : int {
    ZeroByte,
    SkippedByte,
    MultiByte,
    Accidental,
    SecondAccidental,
    AccidentalNoEffect,
    IgnoredDigits,
    LongNumber,
    NoteLength,
    DefaultLength,
    OctaveDefault,
    OctaveRange,
    OctaveStep,
    NoteNumber,
    Tempo,
    CommentToEnd,
    EmptyLoop,
    NeverReached,
};

struct Warning {
    int32_t offset;
    WarningKind kind;
    std::string message;
};

// The command being read, from CommandRead until it produced a note or was
// carried out.
struct CommandStep {
    bool open = false;
    int32_t offset = 0;
    uint8_t byte = 0;
    bool noteLetter = false;
    bool skipped = false;
    uint8_t noteBeforeAccidental = 0;
    int32_t numberStart = 0;
    int32_t numberEnd = 0;
    uint32_t number = 0;
    uint8_t octaveBefore = 0;
};

// A ']' that went back to the mark, keyed by everything that decides what the
// reader does from there on.
using RepeatKey = std::tuple<int32_t, uint8_t, uint8_t, uint8_t>; // mark, tempo, octave, length

struct Observation {
    bool watching = false;  // observer calls do nothing otherwise
    bool probing = false;   // reading past the point where the tune ends or repeats
    bool stopAtRepeat = true; // the check stops at the first repeated pass; the roll reads on
    bool finished = false;  // ended, or seen to repeat

    CommandStep step;
    int32_t lastAccidentalOffset = -1;
    int32_t lastMarkOffset = -1;
    uint64_t ticks = 0; // of all notes produced so far

    std::vector<Note> notes;
    std::vector<uint64_t> markTicks;
    std::vector<uint64_t> repeatTicks;

    bool ended = false;
    int32_t endingBracketOffset = -1; // the ']' that ended the tune
    int32_t firstRepeatOffset = -1;   // the first ']' that went back
    int32_t unreachedFrom = -1;       // where reading would go on after either
    std::map<RepeatKey, std::pair<uint64_t, std::size_t>> repeats; // tick and note count
    bool repeated = false;
    uint64_t repeatFromTick = 0, repeatToTick = 0;
    std::size_t repeatFromNote = 0, repeatToNote = 0;

    int32_t probeNoteOffset = -1;
    LineIndex lines; // of the loaded text, made when a message first names a place

    std::set<std::pair<int32_t, WarningKind>> warned;
    std::vector<Warning> warnings;
};

extern Observation Watch;

void Warn(int32_t offset, WarningKind kind, const std::string &message);

inline bool IsWhiteSpace(uint8_t b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}

// How a byte is named in messages: 'V', or \xNN for bytes that do not print.
std::string Quoted(uint8_t byte);

} // namespace mmlcheck
