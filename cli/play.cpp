// zflit play FILE|-: plays an MML tune through the default output.
#include <cstdio>
#include <memory>

#include "command.h"
#include "host_loop.h"

namespace zflitcli {

// Registers the subcommand; the lambda runs only if main finds it chosen. Its shared pointer keeps
// alive the options that CLI11 fills by reference during the parse.
void AddPlayCommand(CLI::App &app, CommandList &commands) {
    struct Options {
        std::string path;
        HostSettings settings;
    };
    auto options = std::make_shared<Options>();
    CLI::App *play = app.add_subcommand(
        "play", "Play an MML file (or - for standard input) through the default audio output, polling the "
                "library as a host would. Shows elapsed time and the current slot on a terminal; Ctrl-C stops.");
    play->add_option("file", options->path, "MML file, or - for standard input")->required();
    AddHostOptions(play, options->settings);
    commands.push_back({play, [options]() {
                            const char *who = "zflit play";
                            // Settings are checked before the tune is read, so a usage error shows
                            // at once instead of after waiting for standard input to end.
                            if (!SettingsWork(who, options->settings)) return ExitUsage;
                            std::string text;
                            if (!ReadTune(who, options->path, text)) return ExitFailure;
                            // PlayTune's result is the exit code, 0 also after Ctrl-C.
                            return PlayTune(who, text, options->settings);
                        }});
}

} // namespace zflitcli
