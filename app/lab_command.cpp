/*
 * Plays many rounds of this same program as child processes and gathers their results. Run names
 * and checks the sets of sheets, prepares the work folder and lets PlayAll start children up to
 * the job limit. Start gives a child its files and options; ReapEnded collects ended children and
 * passes each to Finish, which reads the summary into the round's slot. After a stop signal
 * LeaveOutUnfinished drops the rounds without a result, and Report writes the JSON lines, the
 * table and the picture. One loop on one thread does it all, with the signals blocked and taken by
 * hand, so the shared counters need no locks.
 */
#include "app/lab_command.h"

#include "app/lab_chart.h"
#include "app/lab_stats.h"
#include "engine/core/received_json.h"
#include "engine/resources/resources.h"
#include "gamesdk/sdk_config.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace app
{
namespace fs = std::filesystem;

namespace
{
/// Where the rounds' analytics reports go: a loopback port where nothing listens, so a lab
/// run never fills a developer's statistics server with hundreds of robot rounds.
constexpr const char* NOWHERE = "http://127.0.0.1:9";

// One folder of sheets and its results. While the lab plays, rounds[i] is round i;
// LeaveOutUnfinished later closes the gaps, and then only LabRound::index tells the number.
struct SheetSet
{
    std::string name;
    fs::path folder; ///< empty: the game's own sheets
    std::vector<LabRound> rounds;
};

struct Child
{
    pid_t pid = 0;
    std::size_t set = 0;
    int round = 0;
    bool cut = false; ///< stopped by the lab before it finished
};

/// The signals that stop the lab (Ctrl-C, a service stop, a closed terminal) and the exit of
/// a round, all taken by `sigwaitinfo` in the lab's loop: none can slip in between a check
/// and a wait, and no handler runs.
sigset_t LabSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&set, signo);
    return set;
}

/// Blocks the lab's signals while it lives, and restores the mask after.
class BlockedSignals
{
public:
    // Must exist before the first child starts. A blocked signal stays pending until it is waited
    // for, so the exit of a child is not lost between two waits.
    BlockedSignals()
    {
        const sigset_t set = LabSignals();
        pthread_sigmask(SIG_BLOCK, &set, &_old);
    }
    ~BlockedSignals()
    {
        // A stop signal that came with the last round's exit is taken here, not re-raised.
        const sigset_t set = LabSignals();
        const timespec none{0, 0};
        // With a zero timeout the call fails as soon as nothing is pending, which ends the loop.
        // Restoring the old mask first would deliver the leftovers, and a late SIGINT could then
        // kill the lab.
        while (sigtimedwait(&set, nullptr, &none) > 0)
        {
        }
        pthread_sigmask(SIG_SETMASK, &_old, nullptr);
    }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t _old;
};

// True only if the whole text is one number in range: "12x", " 12" and "+12" fail, and so does
// "-1" for an unsigned target. On failure out may already be changed, as with "12x".
template <typename T>
bool ParseNumber(const std::string& text, T& out)
{
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && ptr == end;
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A folder of sheets must exist and hold at least one data sheet, each of them JSON.
std::string SheetProblem(const fs::path& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return folder.string() + " is not a folder";
    int sheets = 0;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        if (it->path().extension() != ".json")
            continue;
        ++sheets;
        if (engine::ParseReceivedJson<nlohmann::json>(ReadText(it->path())).is_discarded())
            return it->path().string() + " is not JSON";
    }
    return sheets > 0 ? std::string()
                      : folder.string() + " holds no data sheet (.json), e.g. JsonFile/fruitData.json";
}

// Last part of the path, for reports. "sheets/hard/" has an empty file name because of its final
// slash, so its parent is asked and gives "hard"; "/" has no name at all and is shown as it is.
std::string SetName(const fs::path& folder)
{
    if (folder.empty())
        return "built-in";
    const fs::path clean = folder.lexically_normal();
    const std::string name = (clean.filename().empty() ? clean.parent_path() : clean).filename().string();
    return name.empty() ? folder.string() : name;
}

/// The environment of a child: ours, with KELVARO_DATA naming the sheet folder when there is one.
std::vector<std::string> ChildEnvironment(const fs::path& sheets)
{
    // An inherited KELVARO_DATA (13 characters with the equals sign) is left out when a folder is
    // given, so the child does not see two entries of that name. With no folder the environment is
    // passed on unchanged.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (sheets.empty() || std::string_view(*e).substr(0, 13) != "KELVARO_DATA=")
            env.emplace_back(*e);
    if (!sheets.empty())
        env.push_back("KELVARO_DATA=" + fs::absolute(sheets).string());
    return env;
}

// The form posix_spawn takes: pointers ended by a null. They point into words, which must outlive
// the result and stay unchanged.
std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (std::string& w : words)
        out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

/// The SDK configuration of the rounds: the game's own, reporting to `NOWHERE`.
std::string WriteRoundConfig(const fs::path& file)
{
    engine::Resources::AddDefaultRoots();
    const std::optional<std::string> text = GameSdk::SdkConfig::LoadText();
    nlohmann::ordered_json config = text ? engine::ParseReceivedJson<nlohmann::ordered_json>(*text) : nullptr;
    if (!config.is_object())
        return "the game's SDK configuration (GameSDK/Resources/config.json) cannot be read";
    config["server"] = NOWHERE;
    config["abtestServer"] = std::string(NOWHERE) + "/ab";
    // The unnamed stream closes at the end of the statement, so the file is complete before a
    // child reads it.
    std::ofstream(file, std::ios::trunc) << config.dump(2) << "\n";
    return {};
}

// One run of the lab. It keeps references to the options and streams, so they must outlive it, and
// Run fits a single call, as it appends to _sets.
class Lab
{
public:
    Lab(const LabOptions& options, std::ostream& out, std::ostream& err) : _o(options), _out(out), _err(err)
    {
    }

    // Answers 2 for unusable sheets, 1 for a failed setup, round or report, 128 plus the signal
    // number after a stop, and 0 otherwise.
    int Run()
    {
        _sets.push_back({SetName(_o.sheets), _o.sheets, {}});
        if (!_o.compare.empty())
        {
            _sets.push_back({SetName(_o.compare), _o.compare, {}});
            // "a/hard" and "b/hard" would both be called hard; the second becomes "hard (2)", so
            // the reports can tell them apart.
            if (_sets[0].name == _sets[1].name)
                _sets[1].name += " (2)";
        }
        for (SheetSet& set : _sets)
        {
            set.rounds.resize(static_cast<std::size_t>(_o.games));
            if (!set.folder.empty())
                if (const std::string problem = SheetProblem(set.folder); !problem.empty())
                {
                    _err << "kelvaro lab: " << problem << "\n";
                    return 2;
                }
        }

        std::error_code ec;
        _work = _o.out / "work";
        fs::create_directories(_work, ec);
        if (ec)
        {
            _err << "kelvaro lab: cannot make " << _work.string() << ": " << ec.message() << "\n";
            return 1;
        }
        if (const std::string problem = WriteRoundConfig(_work / "sdk-config.json"); !problem.empty())
        {
            _err << "kelvaro lab: " << problem << "\n";
            return 1;
        }
        // The link names the program file that is running, so the rounds play with this very
        // program whatever the PATH or working folder.
        _exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec)
        {
            _err << "kelvaro lab: cannot find the game's own program: " << ec.message() << "\n";
            return 1;
        }

        // Taken only now, so that Ctrl-C ends the lab in the usual way during the checks above. It
        // lasts through the report, which these signals therefore do not cut off.
        BlockedSignals blocked;
        PlayAll();
        if (_stopSignal != 0)
            LeaveOutUnfinished();
        const int reported = Report();
        // The shell's convention for an end by signal: 130 after SIGINT. The report is written all
        // the same.
        if (_stopSignal != 0)
            return 128 + _stopSignal;
        return reported;
    }

private:
    // Set 0, round 42 gives "0-00042.json" with the suffix ".json"; an empty suffix names the
    // round's data folder. The set number keeps two sets with the same rounds apart.
    fs::path RoundFile(std::size_t set, int round, const char* suffix) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "%zu-%05d%s", set, round, suffix);
        return _work / name;
    }

    /// Starts one round; false when the program cannot be started.
    bool Start(std::size_t set, int round)
    {
        // Depends on the round alone, so both sets play round i with the same seed and differ only
        // in their sheets.
        const unsigned seed = _o.seed + static_cast<unsigned>(round);
        std::vector<std::string> args = {_exe.string(),
                                         "--headless",
                                         "--no-render",
                                         "--autoplay",
                                         "--stop-at-game-over",
                                         "--fixed-dt",
                                         FixedText(_o.fixedDt, 7),
                                         "--seed",
                                         std::to_string(seed),
                                         "--seconds",
                                         FixedText(_o.seconds, 3),
                                         "--data-dir",
                                         RoundFile(set, round, "").string(),
                                         "--summary",
                                         RoundFile(set, round, ".json").string(),
                                         "--config",
                                         (_work / "sdk-config.json").string()};
        // args and env own the text that argv and envp point to, so they must live until the spawn
        // has returned.
        std::vector<std::string> env = ChildEnvironment(_sets[set].folder);
        auto argv = Pointers(args);
        auto envp = Pointers(env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string log = RoundFile(set, round, ".log").string();
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Each round in a process group of its own, so that a Ctrl-C at the terminal reaches
        // the lab alone, which then stops the rounds itself and knows which it cut; with the
        // signal mask and dispositions a program starts with.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        // A child inherits the signal mask. Without this it would start with SIGTERM blocked and
        // StopRounds could not end it.
        posix_spawnattr_setsigmask(&attributes, &none);
        const sigset_t defaults = LabSignals();
        // Ignored signals stay ignored in a new program, as when the lab runs under nohup; this
        // sets them back.
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        pid_t pid = 0;
        // posix_spawn returns the error number itself instead of setting errno, and uses argv[0]
        // as a path with no search of PATH.
        const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        LabRound& r = _sets[set].rounds[static_cast<std::size_t>(round)];
        r.index = round;
        r.seed = seed;
        if (failed != 0)
        {
            r.error = std::string("cannot start the game: ") + std::strerror(failed);
            return false;
        }
        _running.push_back({pid, set, round});
        return true;
    }

    /// Reads a finished round's summary and clears its data folder; keeps the log of a failure.
    /// A round the lab cut short leaves nothing but its place among the unfinished.
    void Finish(const Child& child, int status)
    {
        LabRound& r = _sets[child.set].rounds[static_cast<std::size_t>(child.round)];
        const fs::path summary = RoundFile(child.set, child.round, ".json");
        const fs::path log = RoundFile(child.set, child.round, ".log");
        // Tested before the status: a round told to stop may end with exit code 0, yet its summary
        // may cover only part of a game. It is not added to _finished, so LeaveOutUnfinished drops
        // it.
        if (child.cut)
        {
            std::error_code ec;
            fs::remove_all(RoundFile(child.set, child.round, ""), ec);
            fs::remove(summary, ec);
            fs::remove(log, ec);
            ++_cut;
            return;
        }
        _finished.insert({child.set, child.round});
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            r.error = WIFEXITED(status)
                          ? "the game ended with exit code " + std::to_string(WEXITSTATUS(status))
                          : "the game was ended by signal " + std::to_string(WTERMSIG(status));
            r.error += " (see " + log.string() + ")";
        }
        else
        {
            ReadRoundSummary(ReadText(summary), r);
            if (!r.ok)
                r.error += " (see " + log.string() + " and " + summary.string() + ")";
        }
        std::error_code ec;
        // The data folder goes in either case; summary and log stay for a round that failed, as
        // its error text points to them.
        fs::remove_all(RoundFile(child.set, child.round, ""), ec);
        if (r.ok)
        {
            fs::remove(summary, ec);
            fs::remove(log, ec);
        }
        ++_done;
    }

    void ShowProgress(bool last)
    {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
        const int total = _o.games * static_cast<int>(_sets.size());
        // With 50 of 200 rounds done after 10 s the rate is 5 a second, which leaves about 30 s.
        // No estimate is shown until a round has ended.
        const double rate = elapsed > 0 ? _done / elapsed : 0.0;
        std::string line = "lab: " + std::to_string(_done) + "/" + std::to_string(total) + " rounds, " +
                           std::to_string(_running.size()) + " running, " + FixedText(rate, 1) + " rounds/s";
        if (!last && rate > 0)
            line += ", about " + FixedText((total - _done) / rate, 0) + " s left";
        // On a terminal one line is rewritten in place, and the escape code clears what a longer
        // line left behind. Elsewhere a line is printed only when the tenth reached changes: of
        // 200 rounds at 20, 40 and so on.
        if (_tty)
            _err << "\r" << line << "\x1b[K" << (last ? "\n" : "") << std::flush;
        else if (last || _done * 10 / std::max(1, total) != _lastTenth)
        {
            _lastTenth = _done * 10 / std::max(1, total);
            _err << line << "\n" << std::flush;
        }
    }

    /// Stops every running round (they end as a stopped game does, and are counted as cut).
    void StopRounds()
    {
        // The cut mark is set before the signal is sent, so Finish knows the reason whatever
        // status the child ends with.
        for (Child& child : _running)
            if (!child.cut)
            {
                child.cut = true;
                ::kill(child.pid, SIGTERM);
            }
    }

    /// Reaps every round that has ended; whether there was one.
    bool ReapEnded()
    {
        bool reaped = false;
        // Loops until nothing is left, because exit signals do not queue: two rounds that end
        // together may raise a single SIGCHLD.
        for (;;)
        {
            int status = 0;
            const pid_t pid = waitpid(-1, &status, WNOHANG);
            if (pid <= 0)
                return reaped;
            for (auto it = _running.begin(); it != _running.end(); ++it)
                if (it->pid == pid)
                {
                    // Copied first, as erasing destroys the entry and makes the iterator invalid;
                    // hence the break as well.
                    const Child child = *it;
                    _running.erase(it);
                    Finish(child, status);
                    reaped = true;
                    break;
                }
        }
    }

    /// After a stop: only the rounds that finished are reported.
    void LeaveOutUnfinished()
    {
        // Of 100 rounds with 40 finished and 4 cut, 60 are left out here, and taking off the cut
        // ones gives 56 not started.
        int notStarted = 0;
        for (std::size_t set = 0; set < _sets.size(); ++set)
        {
            std::vector<LabRound> kept;
            for (std::size_t round = 0; round < _sets[set].rounds.size(); ++round)
                if (_finished.count({set, static_cast<int>(round)}) != 0)
                    kept.push_back(_sets[set].rounds[round]);
            notStarted += static_cast<int>(_sets[set].rounds.size() - kept.size());
            _sets[set].rounds = std::move(kept);
        }
        notStarted -= _cut;
        _err << "kelvaro lab: stopped by "
             << (_stopSignal == SIGINT    ? "SIGINT"
                 : _stopSignal == SIGTERM ? "SIGTERM"
                                          : "SIGHUP")
             << ": " << _finished.size() << " finished round(s) reported, " << _cut
             << " cut short and left out, " << notStarted << " not started\n";
    }

    // Keeps up to the allowed number of rounds running and sleeps between exits. A stop signal
    // ends the starting of new rounds, but the loop goes on until each running one is reaped, so
    // no child is left behind.
    void PlayAll()
    {
        _started = std::chrono::steady_clock::now();
        _tty = isatty(STDERR_FILENO) != 0;
        const int jobs =
            _o.jobs > 0 ? _o.jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        // The sets take turns, so a comparison cut short still compares like with like.
        std::vector<std::pair<std::size_t, int>> queue;
        for (int round = 0; round < _o.games; ++round)
            for (std::size_t set = 0; set < _sets.size(); ++set)
                queue.emplace_back(set, round);
        std::size_t next = 0;
        const sigset_t signals = LabSignals();
        bool finished = false;
        while ((next < queue.size() && _stopSignal == 0) || !_running.empty())
        {
            while (_stopSignal == 0 && next < queue.size() && static_cast<int>(_running.size()) < jobs)
            {
                const auto [set, round] = queue[next++];
                if (!Start(set, round))
                {
                    _finished.insert({set, round}); // its error is its result
                    ++_done;
                }
            }
            // Counted once the free places are taken again: "4 running" with --jobs 4.
            if (finished)
                ShowProgress(false);
            // A round may have ended before its exit signal was waited for.
            finished = ReapEnded();
            // After an exit the free place is filled before waiting again. With nothing running no
            // exit signal would come, and the wait below could last forever.
            if (finished || _running.empty())
                continue;
            siginfo_t info{};
            // Sleeps until a signal is pending. A failed wait gives -1 and only brings the loop
            // round again; so does a second stop signal, since the first one is kept.
            const int signo = sigwaitinfo(&signals, &info);
            if (signo == SIGCHLD)
                finished = ReapEnded();
            else if (signo > 0 && _stopSignal == 0)
            {
                _stopSignal = signo;
                StopRounds();
            }
        }
        _elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count();
        ShowProgress(true);
    }

    // Writes what _sets holds by now, so after a stop LeaveOutUnfinished must have run, or rounds
    // that were never played would be reported too.
    int Report()
    {
        std::vector<LabSummary> summaries;
        std::vector<std::vector<LabRound>> rounds;
        int failed = 0;
        std::ofstream lines(_o.out / "rounds.jsonl", std::ios::trunc);
        for (const SheetSet& set : _sets)
        {
            for (const LabRound& r : set.rounds)
            {
                nlohmann::ordered_json j;
                j["sheets"] = set.name;
                j["round"] = r.index;
                j["seed"] = r.seed;
                if (r.ok)
                {
                    j["score"] = r.score;
                    j["drops"] = r.drops;
                    j["merges"] = r.merges;
                    j["max_level"] = r.maxLevel;
                    j["game_over"] = r.gameOver;
                    j["seconds"] = r.seconds;
                }
                else
                {
                    j["error"] = r.error;
                    ++failed;
                    _err << "kelvaro lab: " << set.name << " round " << r.index << ": " << r.error << "\n";
                }
                lines << j.dump() << "\n";
            }
            summaries.push_back(Summarize(set.name, set.rounds));
            rounds.push_back(set.rounds);
        }
        const std::string table = FormatLabTable(summaries);
        std::ofstream(_o.out / "table.txt", std::ios::trunc) << table;
        _out << table;
        int reported = 0;
        for (const SheetSet& set : _sets)
            reported += static_cast<int>(set.rounds.size());
        const int played = reported - failed;
        _out << "\n"
             << played << " rounds in " << FixedText(_elapsed, 1)
             << " s: " << FixedText(played / std::max(_elapsed, 1e-9), 1) << " rounds/s with "
             << (_o.jobs > 0 ? _o.jobs : static_cast<int>(std::thread::hardware_concurrency())) << " jobs\n";

        const fs::path picture = _o.out / "lab.png";
        if (const std::string problem = DrawLabChart(summaries, rounds, picture); !problem.empty())
        {
            _err << "kelvaro lab: " << problem << "\n";
            return 1;
        }
        _out << "rounds: " << (_o.out / "rounds.jsonl").string()
             << ", table: " << (_o.out / "table.txt").string() << ", picture: " << picture.string() << "\n";
        std::error_code ec;
        // Kept after a failure, since the error texts name logs in it.
        if (failed == 0)
            fs::remove_all(_work, ec);
        if (!lines)
        {
            _err << "kelvaro lab: cannot write " << (_o.out / "rounds.jsonl").string() << "\n";
            return 1;
        }
        return failed == 0 ? 0 : 1;
    }

    const LabOptions& _o;
    std::ostream& _out;
    std::ostream& _err;
    std::vector<SheetSet> _sets;
    fs::path _work;
    fs::path _exe;
    std::vector<Child> _running;
    std::set<std::pair<std::size_t, int>> _finished; ///< rounds that ended by themselves
    int _cut = 0;
    int _stopSignal = 0; ///< the signal that stopped the lab; 0 while it runs
    int _done = 0;
    // No tenth has this value, so the first progress call prints a line even before a tenth is
    // done.
    int _lastTenth = -1;
    bool _tty = false;
    std::chrono::steady_clock::time_point _started;
    double _elapsed = 0;
};
} // namespace

std::string LabUsage()
{
    return "usage: kelvaro lab --games N [--jobs J] [--seconds S] [--seed BASE] [--sheets DIR] [--compare "
           "DIR2]\n"
           "                  [--out DIR] [--fixed-dt DT]\n"
           "  --games N      rounds per set of sheets\n"
           "  --jobs J       rounds played at once (default: one per core)\n"
           "  --seconds S    game seconds at most per round (default 1800)\n"
           "  --seed BASE    round i plays with seed BASE + i (default 1)\n"
           "  --sheets DIR   data sheets to play with, laid out as the data folder "
           "(JsonFile/fruitData.json)\n"
           "  --compare DIR2 the same seeds with these sheets too, side by side\n"
           "  --out DIR      rounds.jsonl, table.txt and lab.png go here (default lab-out)\n"
           "  --fixed-dt DT  game seconds per frame of the rounds (default 1/60)\n";
}

// Each option is a name followed by a value, so the loop takes two words at a time. A later option
// overrides an earlier one of the same name.
std::optional<LabOptions> ParseLabOptions(const std::vector<std::string>& args, std::string& error)
{
    LabOptions o;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (i + 1 >= args.size())
        {
            error = a.starts_with("--") ? a + " needs a value" : "unexpected " + a;
            return std::nullopt;
        }
        const std::string& v = args[++i];
        // The text "inf" parses as a floating-point number, which is why --seconds asks for a
        // finite one; the upper limit of --fixed-dt already rules it out.
        bool ok = true;
        if (a == "--games")
            ok = ParseNumber(v, o.games) && o.games > 0 && o.games <= 1000000;
        else if (a == "--jobs")
            ok = ParseNumber(v, o.jobs) && o.jobs > 0 && o.jobs <= 1024;
        else if (a == "--seconds")
            ok = ParseNumber(v, o.seconds) && std::isfinite(o.seconds) && o.seconds > 0;
        else if (a == "--seed")
            ok = ParseNumber(v, o.seed);
        else if (a == "--fixed-dt")
            ok = ParseNumber(v, o.fixedDt) && o.fixedDt > 0 && o.fixedDt <= 1;
        else if (a == "--sheets")
            o.sheets = v;
        else if (a == "--compare")
            o.compare = v;
        else if (a == "--out")
            o.out = v;
        else
        {
            error = "unknown lab option " + a;
            return std::nullopt;
        }
        // The paths skip ParseNumber, so an empty one is caught here; it would otherwise count as
        // not given.
        if (!ok || v.empty())
        {
            error = a + ": \"" + v + "\" is not a usable value";
            return std::nullopt;
        }
    }
    if (o.games <= 0)
    {
        error = "lab needs --games N";
        return std::nullopt;
    }
    return o;
}

int RunLab(const LabOptions& options, std::ostream& out, std::ostream& err)
{
    return Lab(options, out, err).Run();
}

} // namespace app
