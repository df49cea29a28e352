// zflit roll: a piano roll of what a tune streams into the ring, as SVG that
// any browser shows. Time runs across, pitch up; one bar per note, with the
// loop marks, the jumps back to the mark and the end drawn as lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "mmlcheck.h"

namespace mmlcheck {

namespace {

constexpr int TicksPerSecond = 60;
constexpr int RowHeight = 12;
constexpr int Left = 60, Top = 44, Right = 48, Bottom = 40; // room for the labels of a line at the very end
constexpr uint64_t AutoLimitTicks = 10 * 60 * TicksPerSecond; // a chosen range is at most ten minutes
// The width aimed at, not a bound: the limits on pixels per tick in RollSvg let a short tune come
// out narrower and a long one wider.
constexpr double TargetWidth = 1600.0;
// Note numbers from here up get no bar and no row, so the highest row is 95.
constexpr int RestNote = 96;

std::string Escaped(const std::string &text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Keep the document well-formed whatever bytes a file name holds.
            out += (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) ? '?' : c;
        }
    }
    return out;
}

// Two decimals suffice for coordinates. The longest roll RunRoll allows, 3600 s at 0.25 pixels per
// tick, is about 54108 pixels wide, so the buffer has ample room.
std::string Fixed(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Counts semitones from C, as NoteName does: note 37 leaves 1, a C sharp, and so a shaded row.
bool IsBlackKey(int note) {
    const int semitone = note % 12;
    return semitone == 1 || semitone == 3 || semitone == 6 || semitone == 8 || semitone == 10;
}

// Chooses the length when the caller names none. A loop is shown up to the end of its second pass,
// so that the repetition can be seen: a loop starting at tick 120 with a pass of 240 gives 600
// ticks. Otherwise the roll runs to the tick where reading stopped.
uint64_t AutoTicks(const TuneReport &report) {
    uint64_t ticks = 0;
    if (!report.passFound) {
        ticks = report.endTicks;
    } else if (report.loops) {
        ticks = report.loopStartTick + 2 * report.passTicks;
    } else {
        ticks = report.endTicks;
    }
    // A tune without length still gets one second, so that the plot has some width.
    if (ticks == 0) ticks = TicksPerSecond;
    return std::min(ticks, AutoLimitTicks);
}

// Returns the smallest step that keeps the time labels at least 48 pixels apart. At 4 pixels per
// tick a second takes 240 pixels and the step is 1; at 0.25 it takes 15, so 1 and 2 fall short and
// 5 is chosen.
int SecondsStep(double pixelsPerSecond) {
    for (const int step : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600}) {
        if (step * pixelsPerSecond >= 48.0) return step;
    }
    return 1200;
}

} // namespace

// Runs the tune twice: CheckTune measures it for the summary and the automatic length, then
// StreamTune collects the notes and marks within that length. Zero seconds asks for the automatic
// length.
std::string RollSvg(const std::string &fileBytes, const std::string &title, double seconds) {
    const TuneReport report = CheckTune(fileBytes);
    // A part of a tick is rounded up, so 0.01 s gives one tick. The small subtraction keeps a
    // rounding error just above a whole number from adding another.
    const uint64_t ticks =
        seconds > 0 ? static_cast<uint64_t>(std::ceil(seconds * TicksPerSecond - 1e-9)) : AutoTicks(report);
    const TuneStream stream = StreamTune(fileBytes, ticks);

    int lowest = -1, highest = -1;
    for (const auto &note : stream.notes) {
        if (note.note >= RestNote) continue;
        if (lowest < 0 || note.note < lowest) lowest = note.note;
        highest = std::max<int>(highest, note.note);
    }
    if (lowest < 0) {
        lowest = 36; // an empty roll still shows an octave around middle C
        highest = 48;
    }
    // One spare row on each side, kept within 0 to 95: notes 40 to 52 give rows 39 to 53, 15 in
    // all.
    const int low = std::max(0, lowest - 1);
    const int high = std::min(RestNote - 1, highest + 1);
    const int rows = high - low + 1;

    // 800 ticks get 2 pixels each and fill the target width; 200 ticks stop at 4 pixels, 800 wide;
    // 36000 ticks are held at 0.25, 9000 wide.
    const double pixelsPerTick = std::clamp(TargetWidth / static_cast<double>(ticks), 0.25, 4.0);
    const double plotWidth = pixelsPerTick * static_cast<double>(ticks);
    const double width = Left + plotWidth + Right;
    const int plotHeight = rows * RowHeight;
    const int height = Top + plotHeight + Bottom;
    auto x = [&](uint64_t tick) { return Left + pixelsPerTick * static_cast<double>(tick); };
    // SVG counts y downwards, so the highest note gets the smallest y.
    auto y = [&](int note) { return Top + (high - note) * RowHeight; };

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Fixed(width) << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << Fixed(width) << " " << height << "\" font-family=\"sans-serif\">\n"
        << "<style>\n"
        << ".white{fill:#ffffff}.black{fill:#eceff3}.grid{stroke:#c8ccd2;stroke-width:1}\n"
        << ".label{font-size:9px;fill:#444;text-anchor:end;dominant-baseline:middle}.c{font-weight:bold;fill:#000}\n"
        << ".time{font-size:10px;fill:#444;text-anchor:middle}.title{font-size:13px;fill:#000}\n"
        << ".note{fill:#2f6fd6;stroke:#16407f;stroke-width:0.5}\n"
        << ".mark{stroke:#1b9e3e;stroke-width:2}.repeat{stroke:#d62f2f;stroke-width:2;stroke-dasharray:6 3}\n"
        << ".end{stroke:#000;stroke-width:2}.tag{font-size:10px}\n"
        << "</style>\n"
        << "<rect x=\"0\" y=\"0\" width=\"" << Fixed(width) << "\" height=\"" << height << "\" fill=\"#fff\"/>\n"
        << "<text class=\"title\" x=\"" << Left << "\" y=\"18\">" << Escaped(title) << ": "
        << Escaped(SummaryText(report)) << "</text>\n";

    // SVG paints in document order: the rows come first, so that grid, bars and loop lines lie on
    // top of them.
    svg << "<g class=\"keys\">\n";
    for (int note = high; note >= low; --note) {
        svg << "<rect class=\"" << (IsBlackKey(note) ? "black" : "white") << "\" x=\"" << Left << "\" y=\""
            << y(note) << "\" width=\"" << Fixed(plotWidth) << "\" height=\"" << RowHeight << "\"/>"
            << "<text class=\"label" << (note % 12 == 0 ? " c" : "") << "\" x=\"" << Left - 6 << "\" y=\""
            << y(note) + RowHeight / 2 << "\">" << Escaped(NoteName(note)) << "</text>\n";
    }
    svg << "</g>\n<g class=\"time-axis\">\n";
    const int step = SecondsStep(pixelsPerTick * TicksPerSecond);
    for (uint64_t second = 0; second * TicksPerSecond <= ticks; second += static_cast<uint64_t>(step)) {
        const double at = x(second * TicksPerSecond);
        svg << "<line class=\"grid\" x1=\"" << Fixed(at) << "\" y1=\"" << Top << "\" x2=\"" << Fixed(at) << "\" y2=\""
            << Top + plotHeight << "\"/><text class=\"time\" x=\"" << Fixed(at) << "\" y=\"" << Top + plotHeight + 14
            << "\">" << second << " s</text>\n";
    }
    svg << "<text class=\"time\" x=\"" << Fixed(Left + plotWidth / 2) << "\" y=\"" << Top + plotHeight + 30
        << "\">time (1 tick = 1/60 s)</text>\n</g>\n";

    svg << "<g class=\"notes\">\n";
    for (const auto &note : stream.notes) {
        if (note.note >= RestNote) continue;
        // The last note may sound beyond the range, so its bar is cut there, while its title keeps
        // the full length. StreamTune drops notes starting at or after the range's end, so the
        // width below cannot wrap under zero.
        const uint64_t end = std::min<uint64_t>(note.startTick + note.ticks, ticks);
        svg << "<rect class=\"note\" data-note=\"" << int(note.note) << "\" data-tick=\"" << note.startTick
            << "\" data-ticks=\"" << note.ticks << "\" x=\"" << Fixed(x(note.startTick)) << "\" y=\"" << y(note.note) + 1
            << "\" width=\"" << Fixed(std::max(1.0, pixelsPerTick * static_cast<double>(end - note.startTick)))
            << "\" height=\"" << RowHeight - 2 << "\"><title>" << Escaped(NoteName(note.note)) << " (" << int(note.note)
            << "), tick " << note.startTick << ", " << note.ticks << " ticks</title></rect>\n";
    }
    svg << "</g>\n<g class=\"loops\">\n";
    auto line = [&](const char *kind, uint64_t tick, const std::string &tag) {
        const double at = x(tick);
        svg << "<line class=\"" << kind << "\" data-tick=\"" << tick << "\" x1=\"" << Fixed(at) << "\" y1=\""
            << Top - 6 << "\" x2=\"" << Fixed(at) << "\" y2=\"" << Top + plotHeight << "\"/><text class=\"tag\" x=\""
            << Fixed(at + 3) << "\" y=\"" << Top - 8 << "\">" << Escaped(tag) << "</text>\n";
    };
    for (const uint64_t tick : stream.markTicks) line("mark", tick, "[ mark");
    // The first jump back begins the second pass, hence the 2.
    for (std::size_t i = 0; i < stream.repeatTicks.size(); ++i) {
        line("repeat", stream.repeatTicks[i], "] pass " + std::to_string(i + 2));
    }
    if (stream.ended) line("end", stream.endTick, "end");
    svg << "</g>\n</svg>\n";
    return svg.str();
}

// Returns 0 on success, 1 when reading or writing fails and 2 for unusable arguments.
int RunRoll(const std::string &path, const std::string &outPath, double seconds, std::ostream &out,
            std::ostream &err) {
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(seconds >= 0) || seconds > 3600) {
        err << "zflit roll: --seconds must be between 0 and 3600\n";
        return 2;
    }
    if (outPath.empty()) {
        err << "zflit roll: no output file given (-o OUT.svg)\n";
        return 2;
    }
    std::string bytes, error;
    if (!ReadFileBytes(path, bytes, error)) {
        err << "zflit roll: " << error << "\n";
        return 1;
    }
    const std::string title = path == "-" ? "<stdin>" : path;
    const std::string svg = RollSvg(bytes, title, seconds);
    // The SVG itself goes to the output here, so no closing message may follow it. The flush makes
    // a failed write show in the stream state before it is tested.
    if (outPath == "-") {
        out << svg;
        out.flush();
        return out ? 0 : 1;
    }
    // Written beside the target and moved over it, so that a failed write
    // leaves any earlier roll as it was.
    const std::string partial = outPath + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << svg;
        // Closing writes out what is still buffered, so only the test after it sees every write
        // error.
        file.close();
        if (!file) {
            std::remove(partial.c_str());
            err << "zflit roll: cannot write '" << outPath << "'\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), outPath.c_str()) != 0) {
        std::remove(partial.c_str());
        err << "zflit roll: cannot write '" << outPath << "'\n";
        return 1;
    }
    out << "zflit roll: wrote " << outPath << "\n";
    return 0;
}

} // namespace mmlcheck
