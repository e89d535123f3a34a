/** @file
 * The analytics SDK against the development statistics server on 127.0.0.1:
 *
 *   BM_ScheduleReport/encrypt     main-thread cost of one operation report (build the object,
 *                                 compact JSON, DES and Base64 when encrypting, queue it).
 *                                 Target: at most 50 us.
 *   BM_ScheduleReportAndHandOver  the same plus its share of the per-frame step that numbers it,
 *                                 hands it to the file worker and starts its post.
 *   BM_DeliveredPerSecond         reports delivered per second with one post in flight, frames
 *                                 stepped as fast as the answers come (delivered_per_second,
 *                                 wall clock).
 */
#include "engine/core/engine.h"
#include "engine/net/web_request.h"
#include "game/game_boot.h"
#include "gamesdk/game_sdk_manager.h"
#include "gamesdk/post_scheduler.h"
#include "gamesdk/sdk_config.h"
#include "tools/statsd/stats_server.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace
{
namespace fs = std::filesystem;

/// A data folder, a statistics server and an SDK whose start-up has finished.
class SdkBench
{
public:
    explicit SdkBench(bool encrypt)
    {
        std::random_device rd;
        _dir = fs::temp_directory_path() / ("kelvaro-bench-sdk-" + std::to_string(rd()));
        fs::create_directories(_dir / "data");
        statsd::StatsServerOptions options;
        options.port = 0;
        options.database = _dir / "reports.sqlite";
        options.desKey = "k3lv4r0!";
        _server = std::make_unique<statsd::StatsServer>(options);
        _server->Start();

        nlohmann::ordered_json config = {{"server", _server->BaseUrl() + (encrypt ? "/e" : "")},
                                         {"project", "bench"},
                                         {"token", "token"},
                                         {"key", "k3lv4r0!"},
                                         {"postTimeout", 10},
                                         {"googleAdIdTimeout", 1},
                                         {"multipleDataLimit", 10},
                                         {"androidLibraryRoot", "com.example.gamesdk"},
                                         {"appsflyerDevKey", "bench-key"}};
        std::ofstream(_dir / "config.json") << config.dump();

        // The game's services without its scene, headless and without drawing.
        game::BootOptions boot;
        boot.dataDir = _dir / "data";
        boot.config = _dir / "config.json";
        boot.draw = false;
        boot.scene.clear();
        _boot = std::make_unique<game::GameBoot>(std::move(boot));

        sdk = &GameSdk::GameSdkManager::Instance();
        sdk->Scheduler()->WaitForFileWork(std::chrono::seconds(10));
        while (!sdk->initFinished() || sdk->Scheduler()->PendingPostCount() > 0)
            Frame();
    }

    ~SdkBench()
    {
        _boot.reset();
        _server->Stop();
        _server.reset();
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

    /// One frame, then the file worker's work and the network of the post in flight.
    void Frame()
    {
        _boot->Engine().StepFrames(1);
        sdk->Scheduler()->WaitForFileWork(std::chrono::seconds(10));
        for (int i = 0; i < 200 && engine::WebRequest::PendingCount() > 0; ++i)
        {
            engine::WebRequest::WaitForNetwork(5);
            engine::WebRequest::PollAll();
        }
    }

    statsd::StatsServer& Server() { return *_server; }

    GameSdk::GameSdkManager* sdk = nullptr;

private:
    fs::path _dir;
    std::unique_ptr<statsd::StatsServer> _server;
    std::unique_ptr<game::GameBoot> _boot;
};

GameSdk::Protocol103Params MoveReport(int n)
{
    return GameSdk::Protocol103Params().SetOpCode("merge_move").SetStatisticsObject(std::to_string(n % 4));
}

void BM_ScheduleReport(benchmark::State& state)
{
    SdkBench bench(state.range(0) != 0);
    int n = 0;
    for (auto _ : state)
        bench.sdk->Protocol103(MoveReport(n++));
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_ScheduleReport)
    ->ArgName("encrypt")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(5000);

void BM_ScheduleReportAndHandOver(benchmark::State& state)
{
    SdkBench bench(true);
    GameSdk::PostScheduler& queue = *bench.sdk->Scheduler();
    int n = 0;
    for (auto _ : state)
    {
        bench.sdk->Protocol103(MoveReport(n++));
        // The per-frame step alone (no frame of the engine): numbers the report, hands its
        // line to the file worker, starts a post when none is in flight.
        queue.DoSchedule();
        state.PauseTiming();
        queue.WaitForFileWork(std::chrono::seconds(10));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(n);
}
BENCHMARK(BM_ScheduleReportAndHandOver)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_DeliveredPerSecond(benchmark::State& state)
{
    SdkBench bench(state.range(0) != 0);
    constexpr int REPORTS = 200;
    std::int64_t delivered = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto before = bench.Server().Store().ReportTotal();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < REPORTS; ++i)
            bench.sdk->Protocol103(MoveReport(i));
        while (bench.Server().Store().ReportTotal() < before + REPORTS)
            bench.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        delivered += REPORTS;
    }
    // Wall-clock rate: the time goes to the server and the network as much as to this thread.
    state.counters["delivered_per_second"] = static_cast<double>(delivered) / seconds;
}
BENCHMARK(BM_DeliveredPerSecond)
    ->ArgName("encrypt")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
