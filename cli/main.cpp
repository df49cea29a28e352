// zflit: plays MML tunes through the default audio output, or renders them
// to a sound file through the simulated device.
#include <cstdio>

#include "command.h"

int main(int argc, char **argv) {
    CLI::App app{"zflit: one square-wave voice playing MML tunes.\n"
                 "Exit codes: 0 done, 1 failed, 2 usage error."};
    app.require_subcommand(1);
    zflitcli::CommandList commands;

    // The subcommands; a new one adds its line here (and its file in
    // cli/CMakeLists.txt).
    zflitcli::AddPlayCommand(app, commands);
    zflitcli::AddRenderCommand(app, commands);
    zflitcli::AddDemoCommand(app, commands);
    zflitcli::AddCheckCommand(app, commands);
    zflitcli::AddRollCommand(app, commands);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        if (argc > 1 && argv[1][0] != '-' && app.get_subcommands([&](CLI::App *sub) {
                                                  return sub->get_name() == argv[1];
                                              }).empty()) {
            std::fprintf(stderr, "zflit: unknown subcommand '%s' (see zflit --help)\n", argv[1]);
            return zflitcli::ExitUsage;
        }
        std::fprintf(stderr, "zflit: %s (see zflit --help)\n", e.what());
        return zflitcli::ExitUsage;
    }
    for (const zflitcli::Command &command : commands) {
        if (command.parsed->parsed()) return command.run();
    }
    std::fprintf(stderr, "zflit: no subcommand (see zflit --help)\n");
    return zflitcli::ExitUsage;
}
