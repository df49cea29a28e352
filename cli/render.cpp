// zflit render FILE -o OUT: the host loop of `play` on the simulated device,
// writing what the device played to a sound file.
#include <cstdio>
#include <memory>

#include "command.h"
#include "host_loop.h"

namespace zflitcli {

// The options live in a shared block because the parser keeps references into it and fills them in
// long after this function has returned. The callback holds its own copy of the pointer, so path,
// output name and settings last as long as the command does.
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
                            const char *who = "zflit render";
                            // Settings are judged before the tune is read, so a bad option gives
                            // the usage exit code without touching the input. A tune that cannot
                            // be read gives the failure code instead.
                            if (!SettingsWork(who, options->settings)) return ExitUsage;
                            std::string text;
                            if (!ReadTune(who, options->path, text)) return ExitFailure;
                            return RenderTune(who, text, options->settings, options->out);
                        }});
}

} // namespace zflitcli
