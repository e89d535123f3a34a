/** @file
 * kelvaro: the fruit-merge game. See `kelvaro --help` and the README.
 */
#include "app/command_line.h"
#include "app/game_runner.h"
#include "app/prefs_command.h"

#include <iostream>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::ParseCommandLine(args);
    if (parsed.helpRequested)
    {
        std::cout << app::Usage();
        return 0;
    }
    if (!parsed.options)
    {
        if (!parsed.error.empty())
            std::cerr << "kelvaro: " << parsed.error << "\n";
        std::cerr << app::Usage();
        return 2;
    }
    const app::Options& options = *parsed.options;
    if (options.prefsCommand)
        return app::RunPrefsCommand(options, std::cout, std::cerr);
    return app::RunGame(options);
}
