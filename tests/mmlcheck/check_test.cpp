// zflit check on small fixtures: each diagnostic at its exact line and
// column, the summary, and the exit codes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "mmlcheck.h"

namespace {

// One expected warning. Line and column count from 1, and the column counts bytes: in
// multibyte.mml the two bytes of one character stand at columns 6 and 7. The phrase is searched
// for anywhere in the printed message, so it may stop short of the full wording, as "length 128 is
// no note length" does.
struct Expected {
    int line;
    int column;
    const char *phrase; // a part of the message that names what happens
};

// The warnings must be listed in the order the checker prints them, because the test pairs them
// with output lines by index. An empty list also means that exit code 0 is expected. The summary
// is matched from its start only, so an entry may leave off its tail, such as the range of notes.
struct FixtureCase {
    const char *file;
    std::vector<Expected> warnings;
    const char *summary;
};

// MMLCHECK_FIXTURES must expand to a string naming the directory of the fixtures. The path built
// here is also the text each output line has to start with, since the checker prints a file's path
// as it was passed in.
std::string FixturePath(const std::string &name) { return std::string(MMLCHECK_FIXTURES) + "/" + name; }

// Splits at LF only. A newline at the very end adds no empty entry, while an empty line in the
// middle does, so the size of the result is the number of lines printed.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ticks and seconds in the summaries go together at 60 ticks a second: 112 ticks / 60 = 1.87 s.
// When a fixture changes, both numbers and each later position on the edited line have to follow.
const std::vector<FixtureCase> &Fixtures() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid for the caller's loop.
    static const std::vector<FixtureCase> cases = {
        {"skipped.mml",
         {{1, 8, "'V' is no command and is skipped; the digits '10' after it are ignored"},
          {1, 13, "'.' is skipped: there are no dotted notes"},
          {2, 2, "'&' is skipped: there are no ties"},
          {3, 2, "',' is no command and is skipped"}}, // line 3 follows a lone CR
         "ends after 112 ticks (1.87 s); notes C4 (36) to B4 (47)"},
        {"digits_ignored.mml",
         {{1, 3, "digits '8' after white space are ignored"},
          {1, 6, "length 0 is no length: the note has the default length"},
          {3, 1, "digits '12' are ignored: no command stands before them"},
          {4, 2, "digits '2' after '<' are ignored"},
          {4, 5, "digits '3' after '>' are ignored"},
          {4, 8, "digits '4' after '[' are ignored"},
          {4, 13, "digits '2' after ']' are ignored: the repeat is endless"}},
         "loops: the repetition starts at tick 96 (1.60 s), one pass lasts 32 ticks (0.53 s)"},
        {"accidentals.mml",
         {{1, 1, "'+' is skipped: a sharp or flat acts only directly after a note letter"},
          {1, 6, "second accidental '-' is skipped: a note letter takes one sharp or flat; the length '8' after it is ignored too"},
          {1, 11, "'#' is skipped: a sharp or flat acts only directly after a note letter"},
          {2, 5, "this sharp has no effect: B of octave 8 is the highest note"},
          {2, 11, "this flat has no effect: C of octave 1 is the lowest note"}},
         "ends after 144 ticks (2.40 s); notes C1 (0) to B8 (95)"},
        {"lengths.mml",
         {{1, 2, "length 3 is no note length (1, 2, 4, 8, 16, 32 or 64): it plays as a quarter"},
          {1, 5, "length 128 is no note length"},
          {1, 10, "length 3 is no note length (1, 2, 4, 8, 16, 32 or 64): notes without a length play as quarters"},
          {1, 15, "length 264 is kept modulo 256 as 8"}},
         "ends after 112 ticks (1.87 s)"},
        {"long_number.mml",
         {{1, 2, "only the last six of these 7 digits count: the number is read as 8"},
          {1, 11, "only the last six of these 7 digits count: the number is read as 120"}},
         "ends after 48 ticks (0.80 s)"},
        {"octaves.mml",
         {{1, 1, "'O' without digits sets octave 4"},
          {1, 5, "'O' with 0 sets octave 4, not octave 0"},
          {2, 1, "octave 9 is above 8: its notes are silent"},
          {2, 6, "octave 256 is kept modulo 256 as 0; octave 0 does not exist: its notes are silent"},
          {2, 13, "octave 22 is above 8: its note numbers wrap past 255"},
          {2, 19, "octave 260 is kept modulo 256 as octave 4"},
          {3, 4, "'<' changes nothing: the octave is 1"},
          {3, 11, "'>' changes nothing: the octave is 8"}},
         "ends after 256 ticks (4.27 s); notes C1 (0) to C8 (84)"},
        {"note_numbers.mml",
         {{1, 4, "note number 0 is outside 1 to 96: it plays note 0, a low C"},
          {1, 11, "note number 97 is outside 1 to 96: it plays note 0, a low C"},
          {1, 15, "'N' without a number plays note 0, a low C, not a rest"}},
         "ends after 160 ticks (2.67 s); notes C1 (0) to B8 (95)"},
        {"tempo.mml",
         {{1, 1, "tempo 39 is raised to 40"}, {1, 20, "tempo 241 is lowered to 240"}},
         "ends after 224 ticks (3.73 s)"},
        {"comment_lf.mml",
         {{1, 3, "this comment runs on past the line end at 1:15 to the end of the text: only CR ends a comment"}},
         "ends after 32 ticks (0.53 s); notes C4 (36) to C4 (36)"},
        {"comment_lf_inner.mml",
         {{1, 3, "this comment runs on past the line end at 1:8: only CR ends a comment"}},
         "ends after 64 ticks (1.07 s); notes C4 (36) to E4 (40)"},
        {"empty_loop.mml",
         {{2, 1, "']' ends the tune: no note or rest stands since the mark '[' at 1:3"},
          {3, 1, "never played: the tune ends at the ']' at 2:1"}},
         "ends after 32 ticks (0.53 s)"},
        {"after_loop.mml",
         {{2, 1, "never played: the loop closed by the ']' at 1:8 repeats for ever"}},
         "loops: the repetition starts at tick 0 (0.00 s), one pass lasts 32 ticks (0.53 s); notes C4 (36) to D4 (38)"},
        {"zero_byte.mml",
         {{1, 4, "the text ends at this zero byte: nothing after it is read"}},
         "ends after 64 ticks (1.07 s); notes C4 (36) to D4 (38)"},
        {"multibyte.mml", // Shift-JIS: the second bytes of "ア" and "イ" are 'A' and 'C'
         {{1, 6, "byte \\x83 is no command and is skipped"},
          {1, 7, "'A' after byte \\x83 is read as a command: the bytes of a multi-byte character are read one by one"},
          {1, 8, "byte \\x83 is no command and is skipped"},
          {1, 9, "'C' after byte \\x83 is read as a command"},
          {3, 1, "the 4 bytes above 127 from byte \\x88 to byte \\xF1 are no commands and are skipped"}},
         "ends after 128 ticks (2.13 s); notes C4 (36) to A4 (45)"},
        {"clean.mml", {}, "loops: the repetition starts at tick 128 (2.13 s), one pass lasts 64 ticks (1.07 s); notes C4 (36) to C5 (48)"},
    };
    return cases;
}

TEST(CheckFixtures, EachDiagnosticAtItsLineAndColumnAndNothingElse) {
    for (const auto &fixture : Fixtures()) {
        SCOPED_TRACE(fixture.file);
        const std::string path = FixturePath(fixture.file);
        // Fresh streams for each fixture keep one file's output from counting towards the next.
        std::ostringstream out, err;
        const int status = mmlcheck::RunCheck({path}, out, err);
        // Warnings alone make the exit code 1; a file with none gives 0.
        EXPECT_EQ(status, fixture.warnings.empty() ? 0 : 1);
        // Warnings are expected on the output stream, so the error stream must stay empty for a
        // file that can be read.
        EXPECT_EQ(err.str(), "");
        const auto lines = Lines(out.str());
        // One line per warning plus the summary. This has to be an ASSERT, since the loop below
        // indexes lines by warning and would read past the end if one were absent; a mismatch
        // therefore also ends the test before the remaining fixtures.
        ASSERT_EQ(lines.size(), fixture.warnings.size() + 1) << out.str();
        for (std::size_t i = 0; i < fixture.warnings.size(); ++i) {
            const auto &expected = fixture.warnings[i];
            const std::string prefix =
                path + ":" + std::to_string(expected.line) + ":" + std::to_string(expected.column) + ": warning: ";
            // rfind with position 0 can match only at the start of the line, which makes it a
            // starts-with check.
            EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i];
            EXPECT_NE(lines[i].find(expected.phrase), std::string::npos) << lines[i];
        }
        EXPECT_EQ(lines.back().rfind(path + ": " + fixture.summary, 0), 0u) << lines.back();
    }
}

// A loop is reported once however often the reader goes round it.
TEST(CheckText, RepeatedPassesReportEachPlaceOnce) {
    // The bytes are '[' at 1, 'C' at 2, a space at 3 and 'V' at 4, hence the single warning at
    // column 4.
    const auto report = mmlcheck::CheckTune("[C V D]");
    ASSERT_EQ(report.diagnostics.size(), 1u);
    EXPECT_EQ(report.diagnostics[0].column, 4);
}

// The summary follows the reader through tempo changes, nested marks and a
// loop that only settles after a few passes.
TEST(CheckText, SummaryOfEndsAndLoops) {
    struct Case {
        const char *text;
        bool loops;
        // The start tick of the repetition when the tune loops, otherwise the tick at which it
        // ends. For "L8 C D E4 [ G ]" the notes before the mark take 16 + 16 + 32 = 64 ticks, and
        // G alone makes the pass of 16.
        uint64_t endOrStart;
        uint64_t pass;
    } cases[] = {
        {"", false, 0, 0},
        {"L8 C D E4 [ G ]", true, 64, 16},
        {"T60 O5 C+2 r ;x\r\nN10", false, 192, 0}, // 96 + 48 + 48
        {"T40 C1", false, 320, 0},
        {"C [D [E] F]", true, 64, 32},  // the inner mark takes over
        {"O6 [C <]", true, 160, 32},    // the octave settles at 1 after five passes
        {"C]", true, 0, 32},            // no mark: back to the start
        {"[T60 C T120 C]", true, 0, 80}, // 48 + 32
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto report = mmlcheck::CheckTune(c.text);
        EXPECT_TRUE(report.passFound);
        EXPECT_EQ(report.loops, c.loops);
        // Only the fields that belong to the outcome are compared; the pass of 0 in the rows that
        // end is a filler.
        if (c.loops) {
            EXPECT_EQ(report.loopStartTick, c.endOrStart);
            EXPECT_EQ(report.passTicks, c.pass);
        } else {
            EXPECT_EQ(report.endTicks, c.endOrStart);
        }
    }
}

TEST(CheckCommand, ExitCodesAndUnreadableFiles) {
    std::ostringstream out, err;
    // No file at all is a usage error, with the same code 2 as a file that cannot be read.
    EXPECT_EQ(mmlcheck::RunCheck({}, out, err), 2);
    EXPECT_NE(err.str().find("no file"), std::string::npos);

    // A missing file is named, the others are still checked.
    std::ostringstream out2, err2;
    // The missing file comes first on purpose: the clean file after it must not bring the code
    // back to 0.
    EXPECT_EQ(mmlcheck::RunCheck({FixturePath("missing.mml"), FixturePath("clean.mml")}, out2, err2), 2);
    EXPECT_NE(err2.str().find("missing.mml"), std::string::npos);
    EXPECT_NE(out2.str().find("clean.mml: loops"), std::string::npos);

    std::ostringstream out3, err3;
    // The fixture directory itself is passed as if it were a tune, and must be reported as a
    // directory.
    EXPECT_EQ(mmlcheck::RunCheck({MMLCHECK_FIXTURES}, out3, err3), 2);
    EXPECT_NE(err3.str().find("is a directory"), std::string::npos);

    std::ostringstream out4, err4;
    // One file with warnings is enough for code 1, even beside a clean one.
    EXPECT_EQ(mmlcheck::RunCheck({FixturePath("clean.mml"), FixturePath("tempo.mml")}, out4, err4), 1);
}

} // namespace
