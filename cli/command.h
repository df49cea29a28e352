// The subcommands of `zflit`. Each lives in its own file and adds itself to
// the program through one Add... function listed in main.cpp.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <vector>

namespace zflitcli {

// A subcommand as parsed: when `parsed` was chosen on the command line, `run`
// does its work and gives the exit code (0 done, 1 failed; usage errors are
// caught while parsing and give 2).
struct Command {
    CLI::App *parsed;
    std::function<int()> run;
};
using CommandList = std::vector<Command>;

// Exit codes.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

void AddPlayCommand(CLI::App &app, CommandList &commands);
void AddRenderCommand(CLI::App &app, CommandList &commands);
void AddDemoCommand(CLI::App &app, CommandList &commands);
// In tools/mmlcheck/cli_commands.cpp.
void AddCheckCommand(CLI::App &app, CommandList &commands);
void AddRollCommand(CLI::App &app, CommandList &commands);

} // namespace zflitcli
