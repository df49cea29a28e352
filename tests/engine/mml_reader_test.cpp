// The MML reader: texts and the notes they yield, call by call.
#include "whitebox.h"

#include <random>

namespace whitebox {
namespace {

// Reads tunes through the engine's MML reader one call at a time and compares the notes with
// written-out lists. Load puts a text into the global engine record and resets the parser fields
// by hand; Read then collects pitch and ticks per call, until the state leaves MmlRunning or a
// limit is reached. Because the record is shared, the tempo and length table a text sets can still
// be inspected after Read, and the next Load replaces them. The last test feeds generated bytes
// and checks bounds instead of notes.
struct Note {
    int note;
    int ticks;
    bool operator==(const Note &other) const { return note == other.note && ticks == other.ticks; }
};
// GoogleTest picks this up to print a mismatching list as (36,16) pairs instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Note &n) { return out << "(" << n.note << "," << n.ticks << ")"; }

// A rest also has pitch 96, so only the 0 ticks tell the end of a tune from a rest.
constexpr Note End{96, 0};

class MmlReader : public Engine {
protected:
    // Loads `text` as a host would, then rewinds the reader to the start of
    // it, so that the notes can be read one call at a time.
    void Load(const std::string &text) {
        ASSERT_EQ(zFlitSetMml(text.c_str(), static_cast<int32_t>(text.size())), StatusOk);
        // Loading already reads ahead to pre-fill the ring, so the cursor and parser fields have
        // moved and must all be put back.
        E().mmlCursor = 0;
        E().tempo = 120;
        E().octave = 4;
        E().defaultLength = 4;
        E().loopMark = 0;
        E().noteSinceMark = 0;
        E().mmlState = zflit::MmlRunning;
        // The lengths depend on the tempo, so the table is rebuilt after the tempo is set; a T
        // command met during the pre-fill could otherwise still shape it.
        zflit::ComputeLengthTable();
    }
    // Up to `count` notes; the end of the tune is the last entry.
    std::vector<Note> Read(const std::string &text, int count = 12) {
        Load(text);
        std::vector<Note> notes;
        // The state is tested before each call, so the call that ends the tune is still recorded;
        // a looping tune stops only at `count`.
        for (int i = 0; i < count && E().mmlState == zflit::MmlRunning; ++i) {
            zflit::ReadNextNote();
            notes.push_back({E().currentNote, E().noteTicks});
        }
        return notes;
    }
};

TEST_F(MmlReader, WorkedExamples) {
    EXPECT_EQ(Read("L8 C D E4 [ G ]", 7),
              (std::vector<Note>{{36, 16}, {38, 16}, {40, 32}, {43, 16}, {43, 16}, {43, 16}, {43, 16}}));
    // T60 makes a quarter 48 ticks. C in octave 5 is 48, the plus gives 49 and the 2 gives 96
    // ticks; N counts from 1, so N10 is pitch 9.
    EXPECT_EQ(Read("T60 O5 C+2 r ;x\r\nN10"), (std::vector<Note>{{49, 96}, {96, 48}, {9, 48}, End}));
}

TEST_F(MmlReader, NotesOctavesAndAccidentals) {
    // Pitch is 12 * (octave - 1) plus the semitone, kept in a byte: O23C is 264 - 256 = 8, and
    // O256C takes octave 0, so -12 becomes 244. The steps < and > stop at octaves 1 and 8, while O
    // can go beyond. A zero or absent octave number means 4.
    const struct { const char *text; std::vector<Note> notes; } cases[] = {
        {"", {End}},
        {"C", {{36, 32}, End}},
        {"A", {{45, 32}, End}},
        {"c", {{36, 32}, End}},
        {"abcdefg", {{45, 32}, {47, 32}, {36, 32}, {38, 32}, {40, 32}, {41, 32}, {43, 32}, End}},
        {">C", {{48, 32}, End}},
        {"<<<<<C", {{0, 32}, End}},
        {">>>>>>C", {{84, 32}, End}},
        {"O8B+", {{95, 32}, End}},
        {"O1C-", {{0, 32}, End}},
        {"E+F", {{41, 32}, {41, 32}, End}},
        {"C#D-", {{37, 32}, {37, 32}, End}},
        {"O9C", {{96, 32}, End}},
        {"O9C-", {{95, 32}, End}},
        {"O9C+", {{96, 32}, End}},
        {"O0C", {{36, 32}, End}},
        {"OC", {{36, 32}, End}},
        {"O21B", {{251, 32}, End}},
        {"O22C", {{252, 32}, End}},
        {"O23C", {{8, 32}, End}},
        {"O256C", {{244, 32}, End}},
        {"O257C", {{0, 32}, End}},
        {"O3<C", {{12, 32}, End}},
    };
    for (const auto &c : cases) EXPECT_EQ(Read(c.text), c.notes) << '"' << c.text << '"';
}

TEST_F(MmlReader, NoteNumbersRestsAndLengths) {
    // A length not in the table falls back to the default on a note, but L256 sets the default
    // itself back to a quarter. A second accidental ends the note, so the 8 in C+#8 is dropped.
    // The last six digits of a number count: C1000008 reads as C8.
    const struct { const char *text; std::vector<Note> notes; } cases[] = {
        {"N1N0N96N97N", {{0, 32}, {0, 32}, {95, 32}, {0, 32}, {0, 32}, End}},
        {"L8N40", {{39, 16}, End}},
        {"N40 8", {{39, 32}, End}},
        {"R R8 r1", {{96, 32}, {96, 16}, {96, 128}, End}},
        {"C1C2C4C8C16C32C64", {{36, 128}, {36, 64}, {36, 32}, {36, 16}, {36, 8}, {36, 4}, {36, 2}, End}},
        {"L3C C0 C128 C6", {{36, 32}, {36, 32}, {36, 32}, {36, 32}, End}},
        {"L16C C0 L256C", {{36, 8}, {36, 8}, {36, 32}, End}},
        {"C8#", {{36, 16}, End}},
        {"C8#C", {{36, 16}, {36, 32}, End}},
        {"C+#8D", {{37, 32}, {38, 32}, End}},
        {"C1000008", {{36, 16}, End}},
        {"C9999990000008", {{36, 16}, End}},
        {"C 16", {{36, 32}, End}},
    };
    for (const auto &c : cases) EXPECT_EQ(Read(c.text), c.notes) << '"' << c.text << '"';
}

TEST_F(MmlReader, TemposGiveFourLengthTables) {
    // Tempos are held to 40..240 and fall into bands with quarters of 80, 64, 48 and 32 ticks;
    // zero or no number gives 120. T296 must be limited before it is narrowed to a byte, or it
    // would become 40 and yield 80 ticks.
    const struct { const char *text; int quarter; uint8_t tempo; } cases[] = {
        {"T20C", 80, 40},   {"T40C", 80, 40},  {"T45C", 80, 45},   {"T46C", 64, 46},  {"T56C", 64, 56},
        {"T57C", 48, 57},   {"T75C", 48, 75},  {"T76C", 32, 76},   {"T110C", 32, 110}, {"T240C", 32, 240},
        {"T250C", 32, 240}, {"T300C", 32, 240}, {"TC", 32, 120},   {"T1000000C", 32, 120}, {"T1000045C", 80, 45},
        {"T255C", 32, 240}, {"T296C", 32, 240},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Read(c.text), (std::vector<Note>{{36, c.quarter}, End})) << c.text;
        EXPECT_EQ(E().tempo, c.tempo) << c.text;
    }
    Read("T20");
    // Entries halve from the whole note to the 64th; the quarter is the third, 80.
    EXPECT_EQ(std::vector<uint16_t>(E().lengthTable, E().lengthTable + 7),
              (std::vector<uint16_t>{320, 160, 80, 40, 20, 10, 5}));
}

TEST_F(MmlReader, LoopsRepeatForeverAndEmptyLoopsEnd) {
    // A closing bracket returns to the latest opening one, or to the start of the text without
    // one, and digits after a bracket are not a repeat count. With no note since the mark the tune
    // ends, which prevents an endless pass. Octave and length changes carry over: [L8C>] climbs
    // 36, 48, 60, 72.
    const struct { const char *text; std::vector<Note> notes; } cases[] = {
        {"[]", {End}},
        {"C[]", {{36, 32}, End}},
        {"[C]", {{36, 32}, {36, 32}, {36, 32}, {36, 32}}},
        {"C]", {{36, 32}, {36, 32}, {36, 32}, {36, 32}}},
        {"]C", {End}},
        {"C[D]3E", {{36, 32}, {38, 32}, {38, 32}, {38, 32}}},
        {"[C[D]", {{36, 32}, {38, 32}, {38, 32}, {38, 32}}},
        {"[C D [E] F]", {{36, 32}, {38, 32}, {40, 32}, {40, 32}}},
        {"[12C]", {{36, 32}, {36, 32}, {36, 32}, {36, 32}}},
        {"[L8C>]", {{36, 16}, {48, 16}, {60, 16}, {72, 16}}},
    };
    for (const auto &c : cases) EXPECT_EQ(Read(c.text, 4), c.notes) << '"' << c.text << '"';
}

TEST_F(MmlReader, CommentsRunToTheNextCarriageReturn) {
    // A line feed alone does not end a comment, and a bracket inside one is swallowed, so "[C;]\r"
    // plays a single C.
    const struct { const char *text; std::vector<Note> notes; } cases[] = {
        {"C;D\r\nE", {{36, 32}, {40, 32}, End}},
        {"C;D\rE", {{36, 32}, {40, 32}, End}},
        {"C;D\r\n\nE", {{36, 32}, {40, 32}, End}},
        {"C;D\nE\nF", {{36, 32}, End}},
        {";", {End}},
        {"C;", {{36, 32}, End}},
        {"[C;]\r", {{36, 32}, End}},
        {"[C;x\r]", {{36, 32}, {36, 32}, {36, 32}}},
    };
    for (const auto &c : cases) EXPECT_EQ(Read(c.text, 3), c.notes) << '"' << c.text << '"';
}

TEST_F(MmlReader, OtherBytesAndTheirDigitsChangeNothing) {
    const std::vector<Note> plain = Read("CDE");
    // The literals are split after \xff and \x80 because a hex escape would otherwise take in the
    // digits and letters that follow.
    for (const char *text : {" C D E ", "C\t.D&E", "C,12D V15E", "C\xff""9D\x80""8E", "+C -D #E", "CX99DZE"})
        EXPECT_EQ(Read(text), plain) << '"' << text << '"';
    // The explicit length keeps the D in the string; without it the constructor would stop at the
    // zero byte itself.
    EXPECT_EQ(Read(std::string("C\0D", 3)), (std::vector<Note>{{36, 32}, End})) << "the text ends at a zero byte";
}

TEST_F(MmlReader, EveryByteStringIsReadWithoutHanging) {
    // Every call returns after reading the text at most once past the loop
    // mark: each call here reads at most twice the text's length.
    std::mt19937 random(1234);
    const std::string alphabet = "CDEFGABcdrRNnOoLlTt<>[]];#+-0123456789 \r\n\x01\xff";
    for (int round = 0; round < 2000; ++round) {
        std::string text(random() % 40, ' ');
        // One byte in four is arbitrary from 1 to 255. Zero is left out because it would end the
        // text early.
        for (char &c : text) c = random() % 4 == 0 ? static_cast<char>(random() % 255 + 1) : alphabet[random() % alphabet.size()];
        Load(text);
        for (int call = 0; call < 50 && E().mmlState == zflit::MmlRunning; ++call) {
            zflit::ReadNextNote();
            ASSERT_LE(E().mmlCursor, E().mmlLength);
            if (E().mmlState == zflit::MmlRunning) {
                // A running tune must not yield a note of 0 ticks, since that is the mark of the
                // end.
                ASSERT_GT(E().noteTicks, 0);
                ASSERT_EQ(E().noteSinceMark, 1);
            } else {
                ASSERT_EQ(E().currentNote, 96);
                ASSERT_EQ(E().noteTicks, 0);
            }
        }
    }
}

} // namespace
} // namespace whitebox
