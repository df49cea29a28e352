// Drives the checker's copy of the engine: loads a tune through the library's
// own load, pulls its notes through the reader while the observer watches,
// and streams it into the ring quarter by quarter as playback would.
#include <algorithm>
#include <stdexcept>

#include "engine_state.h"
#include "observation.h"
#include "text_position.h"

namespace mmlcheck {

namespace {

void LoadWatched(const std::string &fileBytes, bool stopAtRepeat) {
    if (zflit::Engine.status == zflit::Closed && zflit::Open(0) != zflit::StatusOk) {
        throw std::runtime_error("the engine copy would not open");
    }
    Watch = Observation{};
    Watch.watching = true;
    Watch.stopAtRepeat = stopAtRepeat;
    // The load measures the text up to its first zero byte, as for any host.
    if (zflit::SetMml(fileBytes.c_str(), 0) != zflit::StatusOk) throw std::runtime_error("the tune would not load");
}

// Reads on from where a tune ended at a ']' or first went back to its mark,
// as though it did neither, to find the first note that is never played.
void ProbeUnreached() {
    if (Watch.unreachedFrom < 0 || Watch.unreachedFrom >= zflit::Engine.mmlLength) return;
    Watch.probing = true;
    zflit::Engine.mmlCursor = Watch.unreachedFrom;
    zflit::Engine.noteSinceMark = 0; // a ']' now ends the probe instead of going back
    zflit::Engine.mmlState = zflit::MmlRunning;
    zflit::ReadNextNote();
    Watch.probing = false;
    if (Watch.probeNoteOffset < 0) return;
    const auto *text = zflit::Engine.mmlText;
    const auto length = static_cast<std::size_t>(zflit::Engine.mmlLength);
    if (Watch.endingBracketOffset >= 0) {
        Warn(Watch.probeNoteOffset, WarningKind::NeverReached,
             "never played: the tune ends at the ']' at " + PositionText(text, length, Watch.endingBracketOffset));
    } else {
        Warn(Watch.probeNoteOffset, WarningKind::NeverReached,
             "never played: the loop closed by the ']' at " + PositionText(text, length, Watch.firstRepeatOffset) +
                 " repeats for ever");
    }
}

void WarnZeroByte(const std::string &fileBytes) {
    const auto zero = fileBytes.find('\0');
    if (zero == std::string::npos) return;
    for (std::size_t i = zero; i < fileBytes.size(); ++i) {
        const auto byte = static_cast<uint8_t>(fileBytes[i]);
        if (byte != 0 && !IsWhiteSpace(byte)) {
            Warn(static_cast<int32_t>(zero), WarningKind::ZeroByte,
                 "the text ends at this zero byte: nothing after it is read");
            return;
        }
    }
}

} // namespace

TuneReport CheckTune(const std::string &fileBytes) {
    LoadWatched(fileBytes, true);
    while (zflit::Engine.mmlState == zflit::MmlRunning && !Watch.finished) zflit::ReadNextNote();
    ProbeUnreached();
    WarnZeroByte(fileBytes);
    Watch.watching = false;

    TuneReport report;
    std::sort(Watch.warnings.begin(), Watch.warnings.end(), [](const Warning &a, const Warning &b) {
        return a.offset != b.offset ? a.offset < b.offset : a.kind < b.kind;
    });
    const auto lines = IndexLines(reinterpret_cast<const uint8_t *>(fileBytes.data()), fileBytes.size());
    for (const auto &warning : Watch.warnings) {
        Diagnostic diagnostic{warning.offset, 0, 0, warning.message};
        Locate(lines, warning.offset, diagnostic.line, diagnostic.column);
        report.diagnostics.push_back(diagnostic);
    }

    report.notes = Watch.notes;
    if (Watch.repeated) {
        report.loops = true;
        report.notes.resize(Watch.repeatToNote);
        // The repetition may set in before the first ']': go back while the
        // notes before it equal those one pass later.
        const std::size_t passNotes = Watch.repeatToNote - Watch.repeatFromNote;
        std::size_t first = Watch.repeatFromNote;
        while (first > 0 && report.notes[first - 1].note == report.notes[first - 1 + passNotes].note &&
               report.notes[first - 1].ticks == report.notes[first - 1 + passNotes].ticks) {
            --first;
        }
        report.loopStartTick = report.notes[first].startTick;
        report.passTicks = Watch.repeatToTick - Watch.repeatFromTick;
    } else if (Watch.ended) {
        report.endTicks = Watch.ticks;
    } else {
        report.loops = !Watch.repeatTicks.empty();
        report.passFound = false;
        report.endTicks = Watch.ticks;
    }
    for (const auto &note : report.notes) {
        if (note.note >= zflit::RestNote) continue;
        if (report.lowestNote < 0 || note.note < report.lowestNote) report.lowestNote = note.note;
        if (note.note > report.highestNote) report.highestNote = note.note;
    }
    return report;
}

TuneStream StreamTune(const std::string &fileBytes, uint64_t ticks) {
    LoadWatched(fileBytes, false);
    const uint16_t *ring = zflit::Engine.eventRing;
    TuneStream stream;
    stream.slots.assign(ring, ring + zflit::MmlPrefillSlots);
    // Playback is stood in for by moving the ring position to the last slot of
    // each quarter in turn; the quarter check then writes the quarter after
    // the next one, exactly as while a host polls.
    uint64_t written = zflit::MmlPrefillSlots;
    while (written < ticks) {
        const auto quarter = static_cast<int32_t>((written / zflit::RingQuarterSlots - 1) % 4);
        zflit::Engine.currentSlot =
            static_cast<uint16_t>((quarter * zflit::RingQuarterSlots + zflit::EventRingSlots - 1) % zflit::EventRingSlots);
        zflit::RunQuarterCheck();
        const auto start = static_cast<std::size_t>(written % zflit::EventRingSlots);
        stream.slots.insert(stream.slots.end(), ring + start, ring + start + zflit::RingQuarterSlots);
        written += zflit::RingQuarterSlots;
    }
    Watch.watching = false;
    stream.slots.resize(ticks);

    for (const auto &note : Watch.notes) {
        if (note.startTick >= ticks) break;
        stream.notes.push_back(note);
        // The ring must hold each note's frequency for each of its ticks.
        const uint16_t frequency = note.note < zflit::NoteCount ? zflit::Engine.noteFrequencyTable[note.note] : 0;
        const uint64_t end = std::min<uint64_t>(note.startTick + note.ticks, ticks);
        for (uint64_t tick = note.startTick; tick < end; ++tick) {
            if (stream.slots[tick] != frequency) {
                throw std::runtime_error("the ring disagrees with the reader at tick " + std::to_string(tick));
            }
        }
    }
    for (const uint64_t tick : Watch.markTicks) {
        if (tick < ticks) stream.markTicks.push_back(tick);
    }
    for (const uint64_t tick : Watch.repeatTicks) {
        if (tick < ticks) stream.repeatTicks.push_back(tick);
    }
    stream.ended = Watch.ended && Watch.ticks <= ticks;
    stream.endTick = stream.ended ? Watch.ticks : 0;
    return stream;
}

std::string NoteName(int note) {
    static const char *const Names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (note == zflit::RestNote) return "rest";
    if (note < 0 || note > zflit::RestNote) return "silent";
    return std::string(Names[note % 12]) + std::to_string(note / 12 + 1);
}

} // namespace mmlcheck
