// zflit render FILE -o OUT: the host loop of `play` on the simulated device,
// writing what the device played to a sound file.
#include <cstdio>
#include <memory>

#include "command.h"
#include "host_loop.h"

namespace zflitcli {

void AddRenderCommand(CLI::App &app, CommandList &commands) {
    struct Options {
        std::string path, out;
        HostSettings settings;
    };
    auto options = std::make_shared<Options>();
    CLI::App *render = app.add_subcommand(
        "render", "Render an MML file (or - for standard input) to a sound file: the same host loop as play, on "
                  "the simulated device, whose clock advances by one poll interval before each poll. The file "
                  "holds exactly what the device played, from the open on (one pass of silence first, as a "
                  "listener hears it); the same input gives the same file.");
    render->add_option("file", options->path, "MML file, or - for standard input")->required();
    render->add_option("-o,--output", options->out, "WAV, FLAC or Ogg file, by its extension")->required();
    AddHostOptions(render, options->settings);
    commands.push_back({render, [options]() {
                            const std::string why = CheckHostSettings(options->settings);
                            if (!why.empty()) {
                                std::fprintf(stderr, "zflit render: %s\n", why.c_str());
                                return ExitUsage;
                            }
                            std::string text, error;
                            if (!ReadTune(options->path, text, error)) {
                                std::fprintf(stderr, "zflit render: %s\n", error.c_str());
                                return ExitFailure;
                            }
                            return RenderTune("zflit render", text, options->settings, options->out);
                        }});
}

} // namespace zflitcli
