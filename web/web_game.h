/** @file
 * `WebGame`: the game running in a page. It is made once from the page's query options (as
 * command-line options) through the game's one boot (game/game_boot.h, with the browser's
 * platform), and the browser then calls `Frame` from its animation callback; the page never
 * blocks. It lives until the page goes: a browser tab has no quit.
 *
 * The data folder is `DATA_DIR`, which the page has mounted on IndexedDB and read back before
 * the game starts; the resources are the package's `/res/data` and `/res/generated`.
 */
#pragma once

#include "app/command_line.h"
#include "game/game_boot.h"

#include <memory>
#include <string>

namespace web
{

inline constexpr const char* DATA_DIR = "/data";

class WebGame
{
public:
    /// Starts the game; false (with a line for the player in `error`) when it cannot.
    bool Start(const app::Options& options, std::string& error);
    /// One frame of `dt` seconds (or the options' fixed step).
    void Frame(double nowSeconds);
    /// The --summary object of the running game, as JSON text.
    std::string Summary() const;
    /// For the benchmark (bench/web_bench.mjs): `count` fruits put into the box, merges off
    /// and the fail line's check closed, as the desktop's game benchmark builds its board.
    void FillBoardForBenchmark(int count);

private:
    app::Options _options;
    std::unique_ptr<game::GameBoot> _boot;
    double _lastSeconds = -1.0;
};

} // namespace web
