// zflit check: warnings in the form editors understand, then a summary of
// each tune.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "mmlcheck.h"

namespace mmlcheck {

namespace {

constexpr double TicksPerSecond = 60.0;

// Rounds to hundredths: 90 ticks give "1.50 s".
std::string Seconds(uint64_t ticks) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f s", static_cast<double>(ticks) / TicksPerSecond);
    return buffer;
}

std::string NoteRange(const TuneReport &report) {
    if (report.lowestNote < 0) return "no note sounds";
    return "notes " + NoteName(report.lowestNote) + " (" + std::to_string(report.lowestNote) + ") to " +
           NoteName(report.highestNote) + " (" + std::to_string(report.highestNote) + ")";
}

} // namespace

// On failure the message goes to error, without the program's name, which the caller puts before
// it.
bool ReadFileBytes(const std::string &path, std::string &bytes, std::string &error) {
    if (path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    std::error_code ignored;
    // Opening a directory as a stream can succeed on some systems and fail only on reading, so it
    // is named here. If the query itself fails it gives false, and a missing path is then reported
    // by the open below.
    if (std::filesystem::is_directory(path, ignored)) {
        error = "'" + path + "' is a directory";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::ostringstream content;
    // An empty file inserts no characters, which sets the fail bit of content, not of file. It
    // therefore counts as read and gives empty bytes.
    content << file.rdbuf();
    if (file.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    bytes = content.str();
    return true;
}

std::string SummaryText(const TuneReport &report) {
    // This case comes first because without a found pass the loop fields hold no result; endTicks
    // then serves as the length of the notes read so far.
    if (!report.passFound) {
        return std::string(report.loops ? "loops" : "plays on") + ": no repetition found within the first " +
               std::to_string(report.notes.size()) + " notes (" + std::to_string(report.endTicks) + " ticks, " +
               Seconds(report.endTicks) + "); " + NoteRange(report);
    }
    // A loop start of 120 and a pass of 480 ticks read as "tick 120 (2.00 s), one pass lasts 480
    // ticks (8.00 s)".
    if (report.loops) {
        return "loops: the repetition starts at tick " + std::to_string(report.loopStartTick) + " (" +
               Seconds(report.loopStartTick) + "), one pass lasts " + std::to_string(report.passTicks) + " ticks (" +
               Seconds(report.passTicks) + "); " + NoteRange(report);
    }
    return "ends after " + std::to_string(report.endTicks) + " ticks (" + Seconds(report.endTicks) + "); " +
           NoteRange(report);
}

// Files are handled one by one, and an unreadable one does not stop the rest. It does decide the
// exit code, though: 2 wins over the 1 for warnings.
int RunCheck(const std::vector<std::string> &paths, std::ostream &out, std::ostream &err) {
    if (paths.empty()) {
        err << "zflit check: no file given (use - for standard input)\n";
        return 2;
    }
    bool reported = false;
    bool unreadable = false;
    for (const auto &path : paths) {
        std::string bytes, error;
        if (!ReadFileBytes(path, bytes, error)) {
            err << "zflit check: " << error << "\n";
            unreadable = true;
            continue;
        }
        const std::string name = path == "-" ? "<stdin>" : path;
        const TuneReport report = CheckTune(bytes);
        // Warnings go to out together with the summary, while read errors go to err, so the output
        // can be parsed on its own.
        for (const auto &diagnostic : report.diagnostics) {
            out << name << ":" << diagnostic.line << ":" << diagnostic.column << ": warning: " << diagnostic.message
                << "\n";
        }
        // Gathers over all files, so a clean last file does not hide the warnings of an earlier
        // one.
        reported = reported || !report.diagnostics.empty();
        out << name << ": " << SummaryText(report) << "\n";
    }
    out.flush();
    if (unreadable) return 2;
    return reported ? 1 : 0;
}

} // namespace mmlcheck
