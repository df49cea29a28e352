// zflit roll of the demo tune: the bars and their pitches as the SVG states
// them, the loop lines, and the command's files and exit codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "mmlcheck.h"
#include "zflittest/demo_tune.h"

namespace {

struct Bar {
    int note;
    long tick;
};

std::vector<Bar> Bars(const std::string &svg) {
    std::vector<Bar> bars;
    const std::regex bar(R"re(<rect class="note" data-note="(\d+)" data-tick="(\d+)")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
        bars.push_back({std::stoi((*it)[1]), std::stol((*it)[2])});
    }
    return bars;
}

std::vector<long> LineTicks(const std::string &svg, const std::string &kind) {
    std::vector<long> ticks;
    const std::regex line("<line class=\"" + kind + "\" data-tick=\"(\\d+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator(); ++it) {
        ticks.push_back(std::stol((*it)[1]));
    }
    return ticks;
}

// Note numbers written out from the tune's own description: E5 52, G5 55,
// C3 24, C4 36. The first phrase is four groups of E over C, then G over C
// with an off-beat C4, then three more groups of G over C; the third note of
// the other groups is a rest and draws no bar.
const std::vector<int> FirstPhrase = {52, 24, 52, 24, 52, 24, 52, 24, 55, 24, 36, 55, 24, 55, 24, 55, 24};

TEST(DemoRoll, BarsAndFirstPhrase) {
    const std::string svg = mmlcheck::RollSvg(zflittest::DemoTuneText(), "demo tune", 0);
    {
        // Kept beside the tests for the browser's screenshot; moved into place
        // whole, as the screenshot's own run of this test may write it at the
        // same time.
        const std::string kept = std::string(MMLCHECK_OUTPUT) + "/demo_roll.svg";
        const std::string partial = kept + "." + std::to_string(getpid());
        std::ofstream(partial, std::ios::binary) << svg;
        ASSERT_EQ(std::rename(partial.c_str(), kept.c_str()), 0);
    }
    const auto bars = Bars(svg);
    // The default range: the head's quarter rest and two passes of 384 ticks.
    // A pass has 64 groups of two sounding notes, plus 7 off-beat Cs in the
    // first seven phrases and 4 in the last: 139 bars.
    ASSERT_EQ(bars.size(), 2u * 139u);
    ASSERT_GE(bars.size(), FirstPhrase.size());
    for (std::size_t i = 0; i < FirstPhrase.size(); ++i) {
        EXPECT_EQ(bars[i].note, FirstPhrase[i]) << "bar " << i;
    }
    // Groups of three 64th notes (2 ticks each) after the 32-tick rest.
    EXPECT_EQ(bars[0].tick, 32);
    EXPECT_EQ(bars[1].tick, 34);
    EXPECT_EQ(bars[2].tick, 38);
    // The second pass starts with the same phrase at tick 32 + 384.
    EXPECT_EQ(bars[139].tick, 416);
    EXPECT_EQ(bars[139].note, 52);

    EXPECT_EQ(LineTicks(svg, "mark"), std::vector<long>{32});
    EXPECT_EQ(LineTicks(svg, "repeat"), std::vector<long>{416});
    EXPECT_TRUE(LineTicks(svg, "end").empty());
    // The pitch axis names every row, from one below the lowest note to one
    // above the highest.
    EXPECT_NE(svg.find(">B2</text>"), std::string::npos);
    EXPECT_NE(svg.find(">C3</text>"), std::string::npos);
    EXPECT_NE(svg.find(">F#5</text>"), std::string::npos);
    EXPECT_NE(svg.find(">C6</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">C#6</text>"), std::string::npos);
}

TEST(DemoRoll, SecondsChooseTheRange) {
    // One second: the rest, four groups of two, and E5 and C3 of the fifth
    // group (its C4 would start at tick 60).
    const auto bars = Bars(mmlcheck::RollSvg(zflittest::DemoTuneText(), "demo", 1));
    ASSERT_EQ(bars.size(), 10u);
    EXPECT_EQ(bars.back().tick, 58);
}

TEST(Roll, TuneThatEndsIsDrawnToItsEnd) {
    const std::string svg = mmlcheck::RollSvg("L8 C D R E O9 C", "short", 0);
    const auto bars = Bars(svg);
    ASSERT_EQ(bars.size(), 3u); // the rest and the silent octave-9 note draw no bar
    EXPECT_EQ(bars[2].note, 40);
    EXPECT_EQ(bars[2].tick, 48);
    EXPECT_EQ(LineTicks(svg, "end"), std::vector<long>{80});
}

TEST(RollCommand, WritesTheFileAndReportsFailures) {
    const std::string input = std::string(MMLCHECK_FIXTURES) + "/clean.mml";
    const std::string output = std::string(MMLCHECK_OUTPUT) + "/clean_roll.svg";
    std::ostringstream out, err;
    ASSERT_EQ(mmlcheck::RunRoll(input, output, 0, out, err), 0) << err.str();
    std::ifstream written(output, std::ios::binary);
    std::stringstream content;
    content << written.rdbuf();
    std::ifstream source(input, std::ios::binary);
    std::stringstream tune;
    tune << source.rdbuf();
    EXPECT_EQ(content.str(), mmlcheck::RollSvg(tune.str(), input, 0));

    std::ostringstream out2, err2;
    EXPECT_EQ(mmlcheck::RunRoll(input, output, -1, out2, err2), 2);
    EXPECT_EQ(mmlcheck::RunRoll(input, "", 0, out2, err2), 2);
    EXPECT_EQ(mmlcheck::RunRoll(input + ".missing", output, 0, out2, err2), 1);
    // An output that cannot be written leaves nothing behind.
    const std::string unwritable = std::string(MMLCHECK_OUTPUT) + "/no/such/folder/roll.svg";
    EXPECT_EQ(mmlcheck::RunRoll(input, unwritable, 0, out2, err2), 1);
    EXPECT_NE(err2.str().find("cannot write"), std::string::npos);
}

} // namespace
