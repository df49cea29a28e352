// The MML reader: a pull reader that yields one note (or rest) per call.
// Every byte string is a valid tune; nothing is reported, out-of-range values
// are clamped or mapped, and every call returns after reading the text at
// most once past the loop mark.
#include "engine_state.h"

// The tune checker (tools/mmlcheck) compiles this file once more with
// ZFLIT_OBSERVE_READER and watches every step of the one reader through these
// calls, so that its diagnostics cannot drift from what plays. In the library
// they compile to nothing.
#ifdef ZFLIT_OBSERVE_READER
#include "reader_observer.h"
#define ZFLIT_OBSERVE(event) observe::event
#else
#define ZFLIT_OBSERVE(event) static_cast<void>(0)
#endif

namespace zflit {

namespace {

constexpr uint32_t NumberModulus = 1000000; // a number keeps its last six digits
constexpr uint8_t MinTempo = 40;
constexpr uint8_t MaxTempo = 240;
constexpr uint8_t DefaultTempo = 120;
constexpr uint8_t DefaultOctave = 4;
constexpr uint8_t DefaultLength = 4;
constexpr int QuarterEntry = 2;

bool IsNoteLetter(uint8_t b) { return (b >= 'A' && b <= 'G') || (b >= 'a' && b <= 'g'); }
bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

uint8_t At(int32_t index) { return index < Engine.mmlLength ? Engine.mmlText[index] : 0; }

// Reads a run of digits at the cursor; only the last six count.
uint32_t ReadNumber() {
    ZFLIT_OBSERVE(NumberBegins());
    uint32_t value = 0;
    while (IsDigit(At(Engine.mmlCursor))) {
        value = (value * 10 + (At(Engine.mmlCursor) - '0')) % NumberModulus;
        ++Engine.mmlCursor;
    }
    ZFLIT_OBSERVE(NumberRead(value));
    return value;
}

// Index into lengthTable for a length value: the seven note lengths, and a
// quarter for anything else.
int LengthEntry(uint32_t value) {
    switch (value) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    case 64: return 6;
    default: return QuarterEntry;
    }
}

void EndTune() {
    ZFLIT_OBSERVE(TuneEnds());
    Engine.currentNote = RestNote;
    Engine.noteTicks = 0;
    Engine.mmlState = MmlEnded;
}

// ';' runs to the next CR (and an LF right after it); a lone LF does not end it.
void SkipComment() {
    while (Engine.mmlCursor < Engine.mmlLength && Engine.mmlText[Engine.mmlCursor] != '\r') ++Engine.mmlCursor;
    if (Engine.mmlCursor < Engine.mmlLength) {
        ++Engine.mmlCursor;
        if (At(Engine.mmlCursor) == '\n') ++Engine.mmlCursor;
    }
}

} // namespace

void ComputeLengthTable() {
    if (Engine.tempo < MinTempo) Engine.tempo = MinTempo;
    if (Engine.tempo > MaxTempo) Engine.tempo = MaxTempo;
    uint16_t sixtyFourth = static_cast<uint16_t>(static_cast<int32_t>(14400.0 / (Engine.tempo * 64.0)));
    if (sixtyFourth < 2) sixtyFourth = 2;
    Engine.lengthTable[6] = sixtyFourth;
    for (int entry = 5; entry >= 0; --entry) Engine.lengthTable[entry] = Engine.lengthTable[entry + 1] * 2;
}

void ReadNextNote() {
    if (Engine.mmlCursor >= Engine.mmlLength) return EndTune();
    for (;;) {
        const uint8_t command = Engine.mmlText[Engine.mmlCursor++];
        ZFLIT_OBSERVE(CommandRead());
        bool produced = false;
        bool takesLength = false;

        if (IsNoteLetter(command)) {
            const uint8_t semitone = EngineState::LetterSemitones[(command % 16) - 1];
            Engine.currentNote = static_cast<uint8_t>(semitone + 12 * (Engine.octave - 1));
            ZFLIT_OBSERVE(NoteLetterRead());
            const uint8_t accidental = At(Engine.mmlCursor);
            if (accidental == '#' || accidental == '+') {
                if (Engine.currentNote < 95) ++Engine.currentNote;
                ++Engine.mmlCursor;
            } else if (accidental == '-') {
                if (Engine.currentNote > 0) --Engine.currentNote;
                ++Engine.mmlCursor;
            }
            produced = takesLength = true;
        }

        const uint32_t n = ReadNumber();

        if (!produced) {
            switch (command) {
            case 'R': case 'r':
                Engine.currentNote = RestNote;
                produced = takesLength = true;
                break;
            case 'N': case 'n':
                Engine.currentNote = (n >= 1 && n <= 96) ? static_cast<uint8_t>(n - 1) : 0;
                produced = true;
                break;
            case 'O': case 'o':
                Engine.octave = n == 0 ? DefaultOctave : static_cast<uint8_t>(n);
                break;
            case '<':
                if (Engine.octave > 1) --Engine.octave;
                break;
            case '>':
                if (Engine.octave < 8) ++Engine.octave;
                break;
            case 'L': case 'l':
                Engine.defaultLength = n == 0 ? DefaultLength : static_cast<uint8_t>(n);
                break;
            case 'T': case 't':
                Engine.tempo = n == 0 ? DefaultTempo : static_cast<uint8_t>(n < MinTempo ? MinTempo : n > MaxTempo ? MaxTempo : n);
                ComputeLengthTable();
                break;
            case '[':
                Engine.loopMark = Engine.mmlCursor;
                Engine.noteSinceMark = 0;
                break;
            case ']':
                if (Engine.noteSinceMark == 0) return EndTune();
                Engine.mmlCursor = Engine.loopMark;
                break;
            case ';':
                SkipComment();
                break;
            default:
                ZFLIT_OBSERVE(ByteSkipped());
                break; // any other byte is skipped, its digits with it
            }
        }

        if (produced) {
            const uint32_t lengthValue = (takesLength && n != 0) ? n : Engine.defaultLength;
            Engine.noteTicks = Engine.lengthTable[LengthEntry(lengthValue)];
            Engine.noteSinceMark = 1;
            ZFLIT_OBSERVE(NoteProduced());
            return;
        }
        ZFLIT_OBSERVE(CommandDone());
        if (Engine.mmlCursor >= Engine.mmlLength) return EndTune();
    }
}

} // namespace zflit
