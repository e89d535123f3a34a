/** @file
 * The end-of-frame commit of stored settings: ten changed settings in one transaction.
 * Target: at most 1 ms median on a desktop SSD.
 */
#include "engine/store/prefs.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <random>
#include <string>

namespace
{

std::filesystem::path MakeTempDir()
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("kelvaro-bench-prefs-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

void BM_CommitTenChangedSettings(benchmark::State& state)
{
    const auto dir = MakeTempDir();
    if (!engine::Prefs::Open(dir))
    {
        state.SkipWithError("cannot open the store");
        return;
    }
    // A store of typical size: a few hundred keys, as the game keeps.
    for (int i = 0; i < 300; ++i)
        engine::Prefs::SetInt("key_" + std::to_string(i), i);
    engine::Prefs::Save();

    int frame = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < 4; ++i)
            engine::Prefs::SetInt("key_" + std::to_string((frame * 7 + i) % 300), frame);
        for (int i = 0; i < 3; ++i)
            engine::Prefs::SetFloat("float_" + std::to_string(i), static_cast<float>(frame) * 0.5f);
        for (int i = 0; i < 3; ++i)
            engine::Prefs::SetString("text_" + std::to_string(i), "board state " + std::to_string(frame));
        engine::Prefs::CommitFrame();
        ++frame;
    }
    engine::Prefs::Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CommitTenChangedSettings)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
