// zflit play FILE|-: plays an MML tune through the default output.
#include <cstdio>
#include <memory>

#include "command.h"
#include "host_loop.h"

namespace zflitcli {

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
                            const std::string why = CheckHostSettings(options->settings);
                            if (!why.empty()) {
                                std::fprintf(stderr, "zflit play: %s\n", why.c_str());
                                return ExitUsage;
                            }
                            std::string text, error;
                            if (!ReadTune(options->path, text, error)) {
                                std::fprintf(stderr, "zflit play: %s\n", error.c_str());
                                return ExitFailure;
                            }
                            return PlayTune("zflit play", text, options->settings);
                        }});
}

} // namespace zflitcli
