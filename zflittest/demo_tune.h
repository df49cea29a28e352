// The demo tune of zflittest, shared with `zflit demo`: a head, then eight
// phrases of eight three-note groups (treble in octave 5, bass in octave 3,
// then an off-beat C or rest in octave 4), every note a 64th at tempo 110, so
// a group lasts 6 ticks, a phrase 48 and one pass of the loop 384 (6.4 s).
#pragma once

#include <string>

namespace zflittest {

constexpr const char *DemoTuneHead = "T110L64R4[";

// Treble E..G over C; E..C# over A; F#..A over D; D..B over G; G..E over C;
// G#..B over E; A..F# over D; B over G with off-beats, then back to the mark.
constexpr const char *DemoTunePhrases[8] = {
    "O5EO3CO4RO5EO3CO4RO5EO3CO4RO5EO3CO4RO5GO3CO4CO5GO3CO4RO5GO3CO4RO5GO3CO4R",
    "O5EO3AO4RO5EO3AO4RO5EO3AO4RO5EO3AO4RO5C+O3AO4CO5C+O3AO4RO5C+O3AO4RO5C+O3AO4R",
    "O5F+O3DO4RO5F+O3DO4RO5F+O3DO4RO5F+O3DO4RO5AO3DO4CO5AO3DO4RO5AO3DO4RO5AO3DO4R",
    "O5DO3GO4RO5DO3GO4RO5DO3GO4RO5DO3GO4RO5BO3GO4CO5BO3GO4RO5BO3GO4RO5BO3GO4R",
    "O5GO3CO4RO5GO3CO4RO5GO3CO4RO5GO3CO4RO5EO3CO4CO5EO3CO4RO5EO3CO4RO5EO3CO4R",
    "O5G+O3EO4RO5G+O3EO4RO5G+O3EO4RO5G+O3EO4RO5BO3EO4CO5BO3EO4RO5BO3EO4RO5BO3EO4R",
    "O5AO3DO4RO5AO3DO4RO5AO3DO4RO5AO3DO4RO5F+O3DO4CO5F+O3DO4RO5F+O3DO4RO5F+O3DO4R",
    "O5BO3GO4CO5BO3GO4RO5BO3GO4CO5BO3GO4RO5BO3GO4CO5BO3GO4RO5BO3GO4CO5BO3GO4R]",
};

// The whole text, for the programs and tests beside the test window (which
// builds it by its own copy and append steps).
inline std::string DemoTuneText() {
    std::string text = DemoTuneHead;
    for (const char *phrase : DemoTunePhrases) text += phrase;
    return text;
}

constexpr int DemoTuneCapacity = 1024; // TuneText's size, terminator included
constexpr int DemoTuneLength = 603;
constexpr int DemoTuneLoopTicks = 384;

} // namespace zflittest
