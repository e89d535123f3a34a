/** @file
 * kelvaro: the fruit-merge game. See `kelvaro --help` and the README.
 */
#include "app/command_line.h"
#include "app/game_runner.h"
#include "app/lab_command.h"
#include "app/prefs_command.h"

#include <iostream>

// Chooses between the lab, the stored settings and the game, and returns the chosen command's exit
// code. The word `lab` counts only in first place, and what follows it has a parser of its own;
// everything else goes through ParseCommandLine.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "lab")
    {
        const std::vector<std::string> labArgs(args.begin() + 1, args.end());
        // Help that was asked for goes to standard output with code 0; a bare `lab` is an error,
        // so the same text goes to standard error with code 2.
        if (labArgs.empty() || labArgs[0] == "--help" || labArgs[0] == "-h")
        {
            (labArgs.empty() ? std::cerr : std::cout) << app::LabUsage();
            return labArgs.empty() ? 2 : 0;
        }
        std::string error;
        const auto lab = app::ParseLabOptions(labArgs, error);
        if (!lab)
        {
            std::cerr << "kelvaro lab: " << error << "\n" << app::LabUsage();
            return 2;
        }
        return app::RunLab(*lab, std::cout, std::cerr);
    }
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
