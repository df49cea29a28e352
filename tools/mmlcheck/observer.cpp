// The observer calls of the checker's reader build: each step of the one
// reader is turned into what the checker needs, the notes and loop events it
// produced and a warning wherever what plays differs from what the text
// probably means.
#include <cstdio>

#include "engine_state.h"
#include "observation.h"
#include "reader_observer.h"
#include "text_position.h"

namespace mmlcheck {

// The observer calls take no context, so the state of a reading lives in this one object. Two
// tunes cannot be watched at the same time.
Observation Watch;

// Keeps the first message for each pair of place and kind. Two kinds at one offset are both kept,
// so a check that must be able to add to another needs its own kind.
void Warn(int32_t offset, WarningKind kind, const std::string &message) {
    if (!Watch.warned.insert({offset, kind}).second) return; // every pass reads the same bytes
    Watch.warnings.push_back({offset, kind, message});
}

// A space lies below 0x21 and is written as \x20, since it would be hard to see between quotes.
std::string Quoted(uint8_t byte) {
    if (byte >= 0x21 && byte <= 0x7e) return std::string("'") + static_cast<char>(byte) + "'";
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    return std::string("byte ") + buffer;
}

} // namespace mmlcheck

namespace zflit::observe {

namespace {

using mmlcheck::IsWhiteSpace;
using mmlcheck::Quoted;
using mmlcheck::Warn;
using mmlcheck::Watch;
using mmlcheck::WarningKind;

// Past this many notes a tune that has not been seen to repeat is no longer
// followed (only a text of millions of notes gets there).
constexpr std::size_t NoteLimit = 4000000;

// After the end or the first repetition the check ignores further calls, unless probing turns them
// on again to look at the text beyond. With stopAtRepeat off, finished has no effect here, so the
// roll goes on collecting.
bool Active() { return Watch.watching && (Watch.probing || !(Watch.finished && Watch.stopAtRepeat)); }

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsNoteLength(uint32_t value) {
    return value == 1 || value == 2 || value == 4 || value == 8 || value == 16 || value == 32 || value == 64;
}

// The range excludes to, and both offsets must lie within the loaded text with from not above to.
std::string TextBetween(int32_t from, int32_t to) {
    return std::string(reinterpret_cast<const char *>(Engine.mmlText) + from, static_cast<std::size_t>(to - from));
}
// A run of digits as messages quote it: a very long one is shortened.
std::string Digits() {
    constexpr int32_t Shown = 16;
    const auto &step = Watch.step;
    // A run of 20 digits is quoted as its first 16 followed by dots.
    if (step.numberEnd - step.numberStart <= Shown) return TextBetween(step.numberStart, step.numberEnd);
    return TextBetween(step.numberStart, step.numberStart + Shown) + "...";
}
// Both offsets are 0 in a fresh step, so this is also false before a number has been looked for.
bool HasDigits() { return Watch.step.numberEnd > Watch.step.numberStart; }
std::string Where(int32_t offset) {
    auto &lines = Watch.lines;
    // An empty index means that none has been made yet. It must be emptied when another text is
    // loaded, or places would be worked out from the old line starts.
    if (lines.lineStarts.empty()) lines = mmlcheck::IndexLines(Engine.mmlText, static_cast<std::size_t>(Engine.mmlLength));
    int32_t line = 0, column = 0;
    mmlcheck::Locate(lines, offset, line, column);
    return std::to_string(line) + ":" + std::to_string(column);
}
std::string Number(uint32_t value) { return std::to_string(value); }

// Bytes above 127 are read one by one, so a byte of a multi-byte character
// (the second byte of many Shift-JIS characters is a letter) acts as a command.
void CheckAfterHighByte() {
    const auto &step = Watch.step;
    // The first byte of the text has none before it, so the offset is tested before the look back.
    if (step.offset == 0 || Engine.mmlText[step.offset - 1] < 0x80) return;
    Warn(step.offset, WarningKind::MultiByte,
         Quoted(step.byte) + " after " + Quoted(Engine.mmlText[step.offset - 1]) +
             " is read as a command: the bytes of a multi-byte character are read one by one");
}

void WarnIgnoredDigitsAfter(const char *command, const char *why) {
    if (!HasDigits()) return;
    Warn(Watch.step.numberStart, WarningKind::IgnoredDigits,
         "digits '" + Digits() + "' after " + command + " are ignored: " + why);
}

// Runs after the reader has stored the octave, so the number as written can be compared with what
// was kept. O260 is kept as 4 and gets only the modulo message; O256 is kept as 0 and gets both
// parts.
void CheckOctave() {
    const auto &step = Watch.step;
    const uint8_t octave = Engine.octave;
    if (!HasDigits()) {
        Warn(step.offset, WarningKind::OctaveDefault, "'O' without digits sets octave 4");
        return;
    }
    // Tests the number as written, not the stored octave: O0 becomes 4, while O256 is stored as 0
    // and must reach the range test below.
    if (step.number == 0) {
        Warn(step.offset, WarningKind::OctaveDefault, "'O' with 0 sets octave 4, not octave 0");
        return;
    }
    std::string kept = step.number != octave ? "octave " + Number(step.number) + " is kept modulo 256 as " +
                                                   Number(octave) + "; "
                                             : "";
    if (octave == 0) {
        Warn(step.offset, WarningKind::OctaveRange, kept + "octave 0 does not exist: its notes are silent");
    } else if (octave >= 9 && octave <= 21) {
        Warn(step.offset, WarningKind::OctaveRange,
             kept + "octave " + Number(octave) + " is above 8: its notes are silent");
    } else if (octave >= 22) {
        // Octave 4 starts at note 36, so octave 22 starts at 252 and its B would be 263, which
        // wraps to 7. Octave 21 ends at 251 and does not wrap.
        Warn(step.offset, WarningKind::OctaveRange,
             kept + "octave " + Number(octave) +
                 " is above 8: its note numbers wrap past 255, so its notes are silent or far too low");
    } else if (!kept.empty()) {
        Warn(step.offset, WarningKind::OctaveRange,
             "octave " + Number(step.number) + " is kept modulo 256 as octave " + Number(octave));
    }
}

// Judges the stored byte, since that is what later notes use. L260 is kept as 4, a valid length,
// and gets only the modulo message; L259 is kept as 3 and is also reported as no note length. L
// without digits or with 0 passes without a warning.
void CheckDefaultLength() {
    const auto &step = Watch.step;
    if (!HasDigits() || step.number == 0) return;
    const uint8_t stored = Engine.defaultLength;
    const std::string kept =
        stored != step.number ? "length " + Number(step.number) + " is kept modulo 256 as " + Number(stored) : "";
    if (!IsNoteLength(stored)) {
        Warn(step.numberStart, WarningKind::DefaultLength,
             (kept.empty() ? "length " + Number(step.number) : kept + ", which") +
                 " is no note length (1, 2, 4, 8, 16, 32 or 64): notes without a length play as quarters");
    } else if (!kept.empty()) {
        Warn(step.numberStart, WarningKind::DefaultLength, kept);
    }
}

// Compares the number as written, so that the message can name both it and the limit. 40 and 240
// themselves pass.
void CheckTempo() {
    const auto &step = Watch.step;
    if (!HasDigits() || step.number == 0) return;
    if (step.number < 40) {
        Warn(step.offset, WarningKind::Tempo, "tempo " + Number(step.number) + " is raised to 40");
    } else if (step.number > 240) {
        Warn(step.offset, WarningKind::Tempo, "tempo " + Number(step.number) + " is lowered to 240");
    }
}

void CheckOctaveStep(bool down) {
    const auto &step = Watch.step;
    // octaveBefore was taken when the command byte was read, so an equal octave now means that the
    // step met its limit.
    if (Engine.octave == step.octaveBefore) {
        Warn(step.offset, WarningKind::OctaveStep,
             std::string(down ? "'<'" : "'>'") + " changes nothing: the octave is " + Number(Engine.octave) +
                 (down ? " and '<' lowers it only while it is above 1" : " and '>' raises it only while it is below 8"));
    }
    WarnIgnoredDigitsAfter(down ? "'<'" : "'>'", "it steps one octave");
}

// A comment ends only at a CR: in text whose lines end in LF alone it runs on
// over the following lines.
void CheckComment() {
    const auto &step = Watch.step;
    // The reader has already passed the comment, so its last byte is the one before the cursor.
    const int32_t end = Engine.mmlCursor;
    int32_t lastText = end - 1; // the comment's last byte that is not white space
    while (lastText > step.offset && IsWhiteSpace(Engine.mmlText[lastText])) --lastText;
    for (int32_t i = step.offset + 1; i < lastText; ++i) {
        if (Engine.mmlText[i] != '\n') continue;
        // The cursor may stand after a lone CR or after CR LF, so both endings are recognised.
        const bool endedByCr = Engine.mmlText[end - 1] == '\r' ||
                               (Engine.mmlText[end - 1] == '\n' && Engine.mmlText[end - 2] == '\r');
        // In ";a", LF, "b", CR the comment swallows b but is ended by the CR, so the message does
        // not speak of the end of the text even if nothing follows.
        const bool toTheEnd = end >= Engine.mmlLength && !endedByCr;
        Warn(step.offset, WarningKind::CommentToEnd,
             std::string("this comment runs on past the line end at ") + Where(i) +
                 (toTheEnd ? " to the end of the text" : "") +
                 ": only CR ends a comment, and these lines end in LF alone");
        // The first swallowed line end is enough; one warning covers the whole comment.
        return;
    }
}

// Finds the loop's period by remembering the reader's state at each jump back. Equal states must
// play the same from there on, so the second meeting closes a pass: ticks 240 and 480 give a pass
// of 240. From octave 4, "[>C]" jumps back with octaves 5, 6, 7, 8 and 8, so the repetition is
// seen at the fifth jump and counted from the fourth.
void NoteRepeat() {
    auto &watch = Watch;
    watch.repeatTicks.push_back(watch.ticks);
    if (watch.firstRepeatOffset < 0) {
        watch.firstRepeatOffset = watch.step.offset;
        // Text from here on, after the bracket and its ignored digits, is where reading would
        // continue if the jump were not taken.
        watch.unreachedFrom = watch.step.numberEnd;
    }
    WarnIgnoredDigitsAfter("']'", "the repeat is endless and takes no count");
    // If the reader gains more state that lasts across a jump, it must join this key, or passes
    // that sound different would be taken for equal.
    const mmlcheck::RepeatKey key{Engine.loopMark, Engine.tempo, Engine.octave, Engine.defaultLength};
    const auto found = watch.repeats.find(key);
    if (found == watch.repeats.end()) {
        watch.repeats.emplace(key, std::make_pair(watch.ticks, watch.notes.size()));
        return;
    }
    // The roll reads on after the first match, and later matches must not move the pass already
    // found.
    if (watch.repeated) return;
    watch.repeated = true;
    watch.repeatFromTick = found->second.first;
    watch.repeatFromNote = found->second.second;
    watch.repeatToTick = watch.ticks;
    watch.repeatToNote = watch.notes.size();
    if (watch.stopAtRepeat) watch.finished = true;
}

} // namespace

// Starts a new step, which clears the digits and flags of the last one. The reader has already
// moved past the command byte, hence the cursor less one. The octave is saved here because the
// command may change it before CommandDone looks.
void CommandRead() {
    if (!Active()) return;
    auto &step = Watch.step;
    step = mmlcheck::CommandStep{};
    step.open = true;
    step.offset = Engine.mmlCursor - 1;
    step.byte = Engine.mmlText[step.offset];
    step.octaveBefore = Engine.octave;
}

void NoteLetterRead() {
    if (!Active()) return;
    Watch.step.noteLetter = true;
    // Saved before a sharp or flat is applied, so that NumberBegins can tell whether it changed
    // the note.
    Watch.step.noteBeforeAccidental = Engine.currentNote;
}

void NumberBegins() {
    if (!Active()) return;
    auto &step = Watch.step;
    step.numberStart = Engine.mmlCursor;
    // The number starts one byte after a plain letter and two after a letter with an accidental:
    // for "C#8" at offset 10 it starts at 12, and the accidental is at 11.
    if (Watch.probing || !step.noteLetter || step.numberStart != step.offset + 2) return;
    const int32_t accidental = step.offset + 1;
    Watch.lastAccidentalOffset = accidental;
    // An accidental that leaves the pitch as it was has met the end of the range. Rests are left
    // out by the test against RestNote.
    if (step.noteBeforeAccidental < RestNote && Engine.currentNote == step.noteBeforeAccidental) {
        Warn(accidental, WarningKind::AccidentalNoEffect,
             Engine.mmlText[accidental] == '-' ? "this flat has no effect: C of octave 1 is the lowest note"
                                               : "this sharp has no effect: B of octave 8 is the highest note");
    }
}

void NumberRead(uint32_t value) {
    if (!Active()) return;
    auto &step = Watch.step;
    step.numberEnd = Engine.mmlCursor;
    step.number = value;
    // Counts the digits in the text, because the value alone does not show how many were dropped:
    // 12345678 arrives as 345678.
    const int32_t count = step.numberEnd - step.numberStart;
    if (!Watch.probing && count > 6) {
        Warn(step.numberStart, WarningKind::LongNumber,
             "only the last six of these " + Number(static_cast<uint32_t>(count)) +
                 " digits count: the number is read as " + Number(value));
    }
}

void ByteSkipped() {
    if (!Active() || Watch.probing) return;
    // Tells CommandDone that this byte already has its own treatment, so it does not also report
    // it as a command after a high byte.
    Watch.step.skipped = true;
    const auto &step = Watch.step;
    const uint8_t byte = step.byte;
    const std::string digitsIgnored = HasDigits() ? "; the digits '" + Digits() + "' after it are ignored" : "";
    if (IsDigit(byte)) {
        // The first digit was read as the command byte and the rest as its number, so the two are
        // joined again to quote the whole run.
        Warn(step.offset, WarningKind::IgnoredDigits,
             "digits '" + std::string(1, static_cast<char>(byte)) + Digits() + "' are ignored: no command stands before them");
    } else if (IsWhiteSpace(byte)) {
        // White space is reported only when digits follow it, as in "C 8", where the 8 does not
        // reach the C.
        if (HasDigits()) {
            Warn(step.numberStart, WarningKind::IgnoredDigits,
                 "digits '" + Digits() + "' after white space are ignored: a number must follow its command directly");
        }
    } else if ((byte == '#' || byte == '+' || byte == '-') && Watch.lastAccidentalOffset >= 0 &&
               step.offset - 1 == Watch.lastAccidentalOffset) {
        // In "C##8" the first sharp is at offset 1 and the skipped one at 2. This case must come
        // before the general one for accidentals. An accidental at offset 0 would match the
        // initial -1 if that value were not excluded.
        Warn(step.offset, WarningKind::SecondAccidental,
             "second accidental " + Quoted(byte) + " is skipped: a note letter takes one sharp or flat" +
                 (HasDigits() ? "; the length '" + Digits() + "' after it is ignored too, so the note has the default length"
                              : std::string()));
    } else if (byte == '#' || byte == '+' || byte == '-') {
        Warn(step.offset, WarningKind::Accidental,
             Quoted(byte) + " is skipped: a sharp or flat acts only directly after a note letter" + digitsIgnored);
    } else if (byte >= 0x80) {
        // The first byte of a run speaks for all of it, so later ones return here. The scan below
        // finds the last byte for the message.
        if (step.offset > 0 && Engine.mmlText[step.offset - 1] >= 0x80) return; // one warning for a run
        int32_t last = step.offset;
        while (last + 1 < Engine.mmlLength && Engine.mmlText[last + 1] >= 0x80) ++last;
        if (last == step.offset) {
            Warn(step.offset, WarningKind::SkippedByte, Quoted(byte) + " is no command and is skipped" + digitsIgnored);
        } else {
            Warn(step.offset, WarningKind::SkippedByte,
                 "the " + Number(static_cast<uint32_t>(last - step.offset + 1)) + " bytes above 127 from " + Quoted(byte) +
                     " to " + Quoted(Engine.mmlText[last]) + " are no commands and are skipped");
        }
    } else if (byte == '.') {
        Warn(step.offset, WarningKind::SkippedByte, "'.' is skipped: there are no dotted notes" + digitsIgnored);
    } else if (byte == '&') {
        Warn(step.offset, WarningKind::SkippedByte, "'&' is skipped: there are no ties" + digitsIgnored);
    } else {
        Warn(step.offset, WarningKind::SkippedByte, Quoted(byte) + " is no command and is skipped" + digitsIgnored);
    }
}

// Closes the step for notes and rests, as CommandDone does for other commands. TuneEnds relies on
// this to tell an open bracket from a finished command.
void NoteProduced() {
    if (!Active()) return;
    auto &watch = Watch;
    auto &step = watch.step;
    step.open = false;
    if (watch.probing) {
        // While probing, only the first note found is of interest; the notes and ticks of the real
        // reading stay untouched.
        if (watch.probeNoteOffset < 0) watch.probeNoteOffset = step.offset;
        return;
    }
    // The start tick is the sum of the notes before this one, so the note must be stored before
    // its own ticks are added.
    watch.notes.push_back({step.offset, Engine.currentNote, Engine.noteTicks, watch.ticks});
    watch.ticks += Engine.noteTicks;
    if (watch.stopAtRepeat && watch.notes.size() >= NoteLimit) watch.finished = true;
    CheckAfterHighByte();

    const bool isNumberNote = step.byte == 'N' || step.byte == 'n';
    if (isNumberNote) {
        if (!HasDigits()) {
            Warn(step.offset, WarningKind::NoteNumber, "'N' without a number plays note 0, a low C, not a rest");
        } else if (step.number == 0 || step.number > 96) {
            Warn(step.offset, WarningKind::NoteNumber,
                 "note number " + Number(step.number) + " is outside 1 to 96: it plays note 0, a low C");
        }
        // The number after N is the note itself and not a length, so the length checks below do
        // not apply.
        return;
    }
    if (!HasDigits()) return;
    // Zero and other invalid lengths have different results: C0 takes the default length, while C3
    // plays as a quarter.
    if (step.number == 0) {
        Warn(step.numberStart, WarningKind::NoteLength, "length 0 is no length: the note has the default length");
    } else if (!IsNoteLength(step.number)) {
        Warn(step.numberStart, WarningKind::NoteLength,
             "length " + Number(step.number) + " is no note length (1, 2, 4, 8, 16, 32 or 64): it plays as a quarter");
    }
}

// Called once the reader has carried the command out, so the checks see the engine's new state
// next to the saved step.
void CommandDone() {
    if (!Active() || Watch.probing) return;
    auto &step = Watch.step;
    step.open = false;
    if (!step.skipped) CheckAfterHighByte();
    switch (step.byte) {
    case 'O': case 'o': CheckOctave(); break;
    case 'L': case 'l': CheckDefaultLength(); break;
    case 'T': case 't': CheckTempo(); break;
    case '<': CheckOctaveStep(true); break;
    case '>': CheckOctaveStep(false); break;
    case '[':
        Watch.lastMarkOffset = step.offset;
        // Recorded each time the reader passes the mark, with the ticks of all notes so far, so a
        // mark read twice appears twice.
        Watch.markTicks.push_back(Watch.ticks);
        WarnIgnoredDigitsAfter("'['", "a mark takes no number");
        break;
    case ']': NoteRepeat(); break;
    case ';': CheckComment(); break;
    default: break;
    }
}

// The tune may end at the end of the text or at a bracket with nothing to repeat. In the second
// case the step of the ']' is still open, because neither NoteProduced nor CommandDone has closed
// it.
void TuneEnds() {
    if (!Active() || Watch.probing) return;
    auto &watch = Watch;
    watch.ended = true;
    watch.finished = true;
    if (!watch.step.open || watch.step.byte != ']') return;
    watch.step.open = false;
    watch.endingBracketOffset = watch.step.offset;
    // The reader stopped just after the bracket, so any text from the cursor on is not played.
    watch.unreachedFrom = Engine.mmlCursor;
    // Without a mark the loop reaches back to the start of the text, which the message then names
    // in place of a position.
    Warn(watch.step.offset, WarningKind::EmptyLoop,
         "']' ends the tune: no note or rest stands since " +
             (watch.lastMarkOffset >= 0 ? "the mark '[' at " + Where(watch.lastMarkOffset) : std::string("the start")));
}

} // namespace zflit::observe
