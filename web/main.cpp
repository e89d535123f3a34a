/** @file
 * kelvaro in a browser: the page (web/kelvaro-page.js) mounts the data folder, takes the
 * one-tab lock and calls `main` with its query options as command-line options; the game then
 * runs from the browser's animation callback. `kelvaro_summary` answers the page's
 * `window.kelvaro.summary()`; `kelvaro_bench_fill_board` serves the benchmark alone.
 */
#include "engine/platform/web_platform.h"
#include "web/web_game.h"

#include <cstdio>
#include <emscripten.h>
#include <string>
#include <vector>

namespace
{
web::WebGame* g_game = nullptr;

void RunFrame(void*)
{
    const double start = emscripten_get_now();
    g_game->Frame(start / 1000.0);
    // The page counts frames and keeps their times for its tests and benchmarks.
    EM_ASM(
        {
            if (Module.onFrame)
                Module.onFrame($0);
        },
        emscripten_get_now() - start);
}

// clang-format off
EM_JS(void, KelvaroPageFailed, (const char* message), {
    if (Module.onGameFailed) Module.onGameFailed(UTF8ToString(message));
});
EM_JS(void, KelvaroPageStarted, (), {
    if (Module.onGameStarted) Module.onGameStarted();
});
// clang-format on
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* kelvaro_summary()
{
    static std::string text;
    text = g_game ? g_game->Summary() : "null";
    return text.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE void kelvaro_bench_fill_board(int count)
{
    if (g_game)
        g_game->FillBoardForBenchmark(count);
}

int main(int argc, char** argv)
{
    engine::WebPlatform::PrepareProcess();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::ParseCommandLine(args);
    if (!parsed.options)
    {
        const std::string message = parsed.error.empty() ? "bad options" : parsed.error;
        std::fprintf(stderr, "kelvaro: %s\n", message.c_str());
        KelvaroPageFailed(message.c_str());
        return 2;
    }
    auto* game = new web::WebGame(); // lives as long as the page
    std::string error;
    if (!game->Start(*parsed.options, error))
    {
        std::fprintf(stderr, "kelvaro: %s\n", error.c_str());
        KelvaroPageFailed(error.c_str());
        return 1;
    }
    g_game = game;
    KelvaroPageStarted();
    // The browser's animation frames drive the loop (0: at the display's rate).
    emscripten_set_main_loop_arg(RunFrame, nullptr, 0, false);
    return 0;
}
