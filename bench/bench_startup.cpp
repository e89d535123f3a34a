/** @file
 * Start-up and quit of the real game: the wall time from spawning the kelvaro executable to
 * its exit, for
 *  - `--help`: loading the program and its shared libraries, and nothing else;
 *  - a one-frame headless run (`--headless --fixed-dt 0.0166667 --seconds 0.016`): the engine,
 *    the start scene, the first drawn frame and the whole teardown.
 * Each run gets a fresh temporary folder as its working folder, with a new empty data folder
 * in it, so that a player's first run is timed and nothing is written anywhere else. One run
 * per iteration and several repetitions: the median over the repetitions is the figure to
 * compare.
 */
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

constexpr int REPETITIONS = 15;

/// A fresh folder under the system's temporary folder, removed when it goes out of scope.
class RunFolder
{
public:
    RunFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "kelvaro-bench-startup-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            _path = pattern;
    }
    ~RunFolder()
    {
        std::error_code ec;
        if (!_path.empty())
            fs::remove_all(_path, ec);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& Path() const { return _path; }

private:
    fs::path _path;
};

/// Spawns the game with `args` in `folder` (its working folder; output to /dev/null) and waits
/// for it, adding its processor time (user and system, seconds) to `cpuSeconds`; "" when it
/// exited with 0, else what went wrong.
std::string RunGame(const std::vector<std::string>& args, const fs::path& folder, double& cpuSeconds)
{
    std::vector<std::string> copy{KELVARO_EXE};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0)
        return std::string("cannot start ") + KELVARO_EXE + ": " + std::strerror(spawnError);
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            return std::string("wait4: ") + std::strerror(errno);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    cpuSeconds += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return "";
    return WIFEXITED(status) ? "the game exited with " + std::to_string(WEXITSTATUS(status))
                             : "the game was ended by signal " + std::to_string(WTERMSIG(status));
}

/// One spawn-to-exit run of the game per iteration, in a folder of its own (made and
/// removed outside the timing); `dataDir` adds `--data-dir` with a new empty folder before
/// `args`. The counter child_cpu is the game's own processor time per run (the CPU column
/// is the benchmark's, which only waits).
void TimeRuns(benchmark::State& state, const std::vector<std::string>& args, bool dataDir)
{
    double cpuSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto folder = std::make_unique<RunFolder>();
        if (folder->Path().empty())
        {
            state.SkipWithError("cannot make a temporary folder");
            break;
        }
        std::vector<std::string> all;
        if (dataDir)
        {
            const fs::path data = folder->Path() / "data";
            std::error_code ec;
            fs::create_directory(data, ec);
            all = {"--data-dir", data.string()};
        }
        all.insert(all.end(), args.begin(), args.end());
        state.ResumeTiming();

        const std::string error = RunGame(all, folder->Path(), cpuSeconds);

        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
        if (!error.empty())
        {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.counters["child_cpu"] = benchmark::Counter(cpuSeconds, benchmark::Counter::kAvgIterations);
}

/// The program and its shared libraries loaded, the usage printed.
void BM_StartupHelp(benchmark::State& state)
{
    TimeRuns(state, {"--help"}, false);
}
BENCHMARK(BM_StartupHelp)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

/// A first run on a new data folder: one headless frame drawn, then a full quit.
void BM_StartupOneFrameHeadless(benchmark::State& state)
{
    TimeRuns(state, {"--headless", "--fixed-dt", "0.0166667", "--seconds", "0.016"}, true);
}
BENCHMARK(BM_StartupOneFrameHeadless)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
} // namespace

BENCHMARK_MAIN();
