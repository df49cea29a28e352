// zflit demo: the test application's demo tune, from its one shared source.
#include <cstdio>
#include <memory>

#include "command.h"
#include "demo_tune.h"
#include "host_loop.h"

namespace zflitcli {

// Registers the subcommand and leaves the work to a lambda that main runs after parsing. CLI11
// writes the parsed values through references into `options`, so the lambda's shared pointer keeps
// them alive once this function has returned.
void AddDemoCommand(CLI::App &app, CommandList &commands) {
    struct Options {
        std::string out;
        HostSettings settings;
    };
    auto options = std::make_shared<Options>();
    // The test window's own settings: an 8192-sample buffer, polled every 50 ms.
    options->settings.buffer = 8192;
    // The buffer length is set before AddHostOptions is called, because the help text quotes the
    // value found at that moment.
    CLI::App *demo = app.add_subcommand(
        "demo", "Play the demo tune of the test window (it loops: Ctrl-C or --seconds stops it), or with -o "
                "render it to a file as `render` does (default 12.8 s, two rounds of its loop).");
    demo->add_option("-o,--output", options->out, "render to this WAV, FLAC or Ogg file instead of playing");
    AddHostOptions(demo, options->settings);
    commands.push_back({demo, [options]() {
                            if (!SettingsWork("zflit demo", options->settings)) return ExitUsage;
                            if (options->out.empty()) return PlayTune("zflit demo", zflittest::DemoTuneText(), options->settings);
                            // A copy takes the default length, 12.8 * 22050 = 282240 samples; with
                            // 0 RenderTune would refuse a looping tune.
                            HostSettings settings = options->settings;
                            if (settings.seconds <= 0) settings.seconds = 12.8;
                            return RenderTune("zflit demo", zflittest::DemoTuneText(), settings, options->out);
                        }});
}

} // namespace zflitcli
