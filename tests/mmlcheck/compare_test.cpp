// The checker against the library: over random texts the notes the checker
// observed, and the slots its engine copy streams into the ring, must be
// those of the library's own reader and streaming, and its summary must hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "mmlcheck.h"
#include "zflit/engine_state.h"

namespace {

constexpr uint64_t StreamedTicks = 1800; // the load's 600 and four quarters: the ring wraps

// Texts built from the reader's vocabulary, with odd bytes, long numbers,
// comments, line ends and zero bytes mixed in.
std::string RandomText(std::mt19937 &random) {
    static const char *const Tokens[] = {
        "C", "D", "E", "F", "G", "A", "B", "c", "d", "e", "f", "g", "a", "b", "#", "+", "-", "R", "r", "N", "n",
        "O", "o", "L", "l", "T", "t", "<", ">", "[", "]", ";", "\r", "\n", "\r\n", " ", "\t", ".", "&", "V", "x",
    };
    constexpr int TokenCount = sizeof Tokens / sizeof Tokens[0];
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> pick(0, TokenCount + 5);
    std::uniform_int_distribution<int> digitCount(1, 8);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text;
    const int tokens = length(random);
    for (int i = 0; i < tokens; ++i) {
        const int choice = pick(random);
        if (choice < TokenCount) {
            text += Tokens[choice];
        } else if (choice < TokenCount + 4) {
            const int count = digitCount(random);
            // Mostly short numbers, at times one of more than six digits.
            for (int d = 0; d < (count > 6 && (random() % 4) ? 2 : count); ++d) text += static_cast<char>('0' + digit(random));
        } else if (choice == TokenCount + 4) {
            text += static_cast<char>(byte(random));
        } else {
            text += (random() % 8) ? "4" : std::string(1, '\0');
        }
    }
    return text;
}

// The library's reader from a fresh load, driven directly.
void LoadIntoLibrary(const std::string &text) {
    ASSERT_EQ(zflit::SetMml(text.c_str(), 0), zflit::StatusOk);
    // The load has already streamed its first 600 ticks; start the reader
    // over with the values every load starts from.
    zflit::Engine.mmlCursor = 0;
    zflit::Engine.tempo = 120;
    zflit::Engine.octave = 4;
    zflit::Engine.defaultLength = 4;
    zflit::Engine.loopMark = 0;
    zflit::Engine.noteSinceMark = 0;
    zflit::ComputeLengthTable();
    zflit::Engine.mmlState = zflit::MmlRunning;
}

struct LibraryNote {
    uint8_t note;
    uint16_t ticks;
};

std::vector<LibraryNote> LibraryNotesUpTo(uint64_t ticks, std::size_t atLeastNotes) {
    std::vector<LibraryNote> notes;
    uint64_t total = 0;
    while (zflit::Engine.mmlState == zflit::MmlRunning && (total < ticks || notes.size() < atLeastNotes)) {
        zflit::ReadNextNote();
        if (zflit::Engine.mmlState != zflit::MmlRunning) break;
        notes.push_back({zflit::Engine.currentNote, zflit::Engine.noteTicks});
        total += zflit::Engine.noteTicks;
    }
    return notes;
}

// The library's own streaming: the load, then a quarter check at the last
// slot of each quarter in turn, as while a host polls.
std::vector<uint16_t> LibrarySlots(const std::string &text) {
    std::vector<uint16_t> slots;
    EXPECT_EQ(zflit::SetMml(text.c_str(), 0), zflit::StatusOk);
    const uint16_t *ring = zflit::Engine.eventRing;
    slots.assign(ring, ring + 600);
    for (uint64_t written = 600; written < StreamedTicks; written += 300) {
        const int quarter = static_cast<int>((written / 300 - 1) % 4);
        zflit::Engine.currentSlot = static_cast<uint16_t>((quarter * 300 + 1199) % 1200);
        zflit::RunQuarterCheck();
        slots.insert(slots.end(), ring + written % 1200, ring + written % 1200 + 300);
    }
    return slots;
}

TEST(CheckerAgainstLibrary, RandomTextsGiveTheSameNotesSlotsAndSummary) {
    if (zflit::Engine.status == zflit::Closed) {
        ASSERT_EQ(zflit::Open(0), zflit::StatusOk);
    }
    std::mt19937 random(20261222);
    for (int i = 0; i < 10000; ++i) {
        const std::string text = RandomText(random);
        SCOPED_TRACE("text " + std::to_string(i) + ": \"" + text + "\"");

        const mmlcheck::TuneReport report = mmlcheck::CheckTune(text);
        ASSERT_TRUE(report.passFound);
        LoadIntoLibrary(text);
        const uint64_t wanted = report.loops ? report.loopStartTick + 2 * report.passTicks : report.endTicks;
        const auto library = LibraryNotesUpTo(wanted, report.notes.size());

        // The observed notes are the library's, in order.
        ASSERT_GE(library.size(), report.notes.size());
        uint64_t tick = 0;
        for (std::size_t n = 0; n < report.notes.size(); ++n) {
            ASSERT_EQ(report.notes[n].note, library[n].note) << "note " << n;
            ASSERT_EQ(report.notes[n].ticks, library[n].ticks) << "note " << n;
            ASSERT_EQ(report.notes[n].startTick, tick) << "note " << n;
            tick += library[n].ticks;
        }
        if (!report.loops) {
            // The tune ends exactly where the checker says.
            EXPECT_EQ(library.size(), report.notes.size());
            if (zflit::Engine.mmlState == zflit::MmlRunning) zflit::ReadNextNote();
            EXPECT_EQ(zflit::Engine.mmlState, zflit::MmlEnded);
            EXPECT_EQ(tick, report.endTicks);
        } else {
            // From the start of the repetition on, every tick equals the one
            // a pass later.
            ASSERT_GT(report.passTicks, 0u);
            std::vector<uint8_t> perTick;
            for (const auto &note : library) perTick.insert(perTick.end(), note.ticks, note.note);
            ASSERT_GE(perTick.size(), wanted);
            for (uint64_t t = report.loopStartTick; t < report.loopStartTick + report.passTicks; ++t) {
                ASSERT_EQ(perTick[t], perTick[t + report.passTicks]) << "tick " << t;
            }
        }

        // The slots streamed into the ring, by the library and by the copy.
        const auto librarySlots = LibrarySlots(text);
        const mmlcheck::TuneStream stream = mmlcheck::StreamTune(text, StreamedTicks);
        ASSERT_EQ(stream.slots, librarySlots);
    }
}

} // namespace
