/** @file
 * Writing items to the rotating log file: 10,000 items per iteration into a file of the
 * default capacity, so that the writer wraps and overwrites old items as it does in play.
 */
#include "engine/resources/resources.h"
#include "foundation/log.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace foundation;

namespace
{
constexpr int ITEMS = 10000;

std::filesystem::path BenchDataDir()
{
    static const std::filesystem::path dir = []
    {
        auto path =
            std::filesystem::temp_directory_path() / ("kelvaro-bench-log-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        engine::AppPaths::SetPersistentDataPath(path);
        return path;
    }();
    return dir;
}

/// A file item as the logger writes it with logging on: time, label, tag and values.
void BM_Log10000Items(benchmark::State& state)
{
    BenchDataDir();
    Log::SetOpenLog(true);
    Log::DeleteLog("bench.txt");
    auto log = Log::GetLog("bench.txt", RecyclerFile::DEFAULT_CAPACITY);
    log->outputOption = LogOutputOption::File;
    log->tag("bench");
    for (auto _ : state)
    {
        for (int i = 0; i < ITEMS; ++i)
            log->d("merge", i, "level", i % 11, "score", 1234.5f);
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
    log->Close();
    Log::SetOpenLog(false);
}
BENCHMARK(BM_Log10000Items)->Unit(benchmark::kMillisecond);

/// The same items written directly as text (no time or label), the file layer alone.
void BM_RecyclerFile10000Items(benchmark::State& state)
{
    BenchDataDir();
    RecyclerFile::DeleteFile("bench_plain.txt");
    auto file = RecyclerFile::GetFile("bench_plain.txt", RecyclerFile::DEFAULT_CAPACITY);
    const std::string item = "D/ |bench| merge 4242 level 7 score 1234.5";
    for (auto _ : state)
    {
        for (int i = 0; i < ITEMS; ++i)
            file->Write(item);
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
    file->Close();
}
BENCHMARK(BM_RecyclerFile10000Items)->Unit(benchmark::kMillisecond);

/// Logging off, as shipped: the level operations must cost next to nothing.
void BM_LogOff10000Items(benchmark::State& state)
{
    BenchDataDir();
    Log::SetOpenLog(false);
    for (auto _ : state)
    {
        for (int i = 0; i < ITEMS; ++i)
            Log::D("merge", i, "level", i % 11);
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}
BENCHMARK(BM_LogOff10000Items)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(BenchDataDir(), ec);
    return 0;
}
