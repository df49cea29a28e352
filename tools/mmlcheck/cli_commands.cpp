// `zflit check` and `zflit roll`: the checker's two subcommands of the zflit
// program (registered in cli/main.cpp).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "mmlcheck.h"

namespace zflitcli {

// Only registers the command. The work happens when the stored function is called, and its return
// value is the exit code.
void AddCheckCommand(CLI::App &app, CommandList &commands) {
    CLI::App *check = app.add_subcommand(
        "check", "Read tunes exactly as the library does and warn, as FILE:LINE:COLUMN: warning: ..., wherever "
                 "what plays probably differs from what was meant; then sum each tune up.\n"
                 "Exit codes: 0 nothing reported, 1 something reported, 2 usage error or unreadable file.");
    // The parser writes to this vector after the function has returned, so it cannot be a local.
    // The copy of the pointer in the lambda keeps it alive for as long as the command is
    // registered.
    auto files = std::make_shared<std::vector<std::string>>();
    check->add_option("FILE", *files, "MML files (- for standard input)")->required();
    commands.push_back({check, [files] { return mmlcheck::RunCheck(*files, std::cout, std::cerr); }});
}

void AddRollCommand(CLI::App &app, CommandList &commands) {
    CLI::App *roll = app.add_subcommand(
        "roll", "Draw the slots a tune streams into the ring as an SVG piano roll: time across, note up, one bar "
                "per note, loop marks and repeats as lines.");
    // Holds the three option values in one shared object, so that a single captured pointer keeps
    // all the parser's targets alive.
    struct Options {
        std::string input;
        std::string output;
        double seconds = 0;
    };
    auto options = std::make_shared<Options>();
    roll->add_option("FILE", options->input, "MML file (- for standard input)")->required();
    roll->add_option("-o,--output", options->output, "SVG file to write (- for standard output)")->required();
    // The starting value 0 asks for the default length, so an explicit 0 means the same as leaving
    // the option out. Values outside 0 to 3600 are refused while parsing.
    roll->add_option("--seconds", options->seconds,
                     "seconds to draw (default: the whole tune that ends, or the start and two passes of one "
                     "that loops)")
        ->check(CLI::Range(0.0, 3600.0));
    commands.push_back({roll, [options] {
                            return mmlcheck::RunRoll(options->input, options->output, options->seconds, std::cout,
                                                     std::cerr);
                        }});
}

} // namespace zflitcli
