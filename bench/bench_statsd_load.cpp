/** @file
 * kelvaro-statsd under load, measured side by side with raw SQLite in one run, on 127.0.0.1
 * only, each phase bounded in time (`--seconds`, default 3) or in count:
 *
 *   raw SQLite     one row per synced transaction (WAL, synchronous=FULL) from 1, 8 and 32
 *                  threads, and unsynced (synchronous=OFF) from 1: the rows/s the server is
 *                  held against
 *   keep-alive     1, 8 and 32 clients, each on one connection, posting one report at a time:
 *                  posts/s, the ratio to raw SQLite's synced 1-thread rate (target >= 0.8),
 *                  the slowest answer (target: no stall over 100 ms), posts per commit
 *   no keep-alive  32 clients, a new connection per post (the listen backlog)
 *   slow clients   64 connections sending a header line every second, never finishing,
 *                  while 8 clients post
 *   memory         RSS of a kelvaro-statsd process after the first 10,000 posts and after
 *                  50,000, 90,000 and 250,000 (target: flat)
 *   refused flood  20,000 posts of 16 KiB with a wrong token: growth of the file, rows kept,
 *                  refusals counted
 *   live page      30,000 reports with 30,000 event names: the feed walked page by page as the
 *                  page does, the slowest answer, and one page of older reports
 *
 *   ./bench/bench_statsd_load [--seconds S] [--dir DIR]
 *
 * DIR (default: a new folder under the current one) must be on the disk being measured, not
 * a memory file system.
 */
#include "tools/statsd/live_page.h"
#include "tools/statsd/stats_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

// Turns each load into a Rate and prints it beside what raw SQLite managed on the same disk. main
// drives everything in order: RawSqlite fills the first table, then a server inside this process
// takes the loads, where interleaved pairs each slice from Post with a raw slice and Row prints
// both. The memory phase uses a child process instead, and the live page phase a store with no
// server. RawSqlite leaves its slowest commit in g_rawMaxMs, which the next call resets, so it
// must be read between calls. The flood's figures are read while the server still runs, and the
// work folder goes last.
extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// One bare JSON object. The posting code wraps it in square brackets to make an array, while
// RawSqlite and the live page rows store it as it stands.
const std::string REPORT = R"({"pn":4,"ct":"2026-01-02 03:04:05","op":"merge_move","oj":"1","ts":"bench"})";
// The first two parts must match the project and token set in Options, or the server's answers
// count as failures. Post also compares its path with this one to decide whether the status
// matters.
const std::string POST_PATH = "/bench/tok/1700000000000";

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The outcome of one load, filled by Post for a single run and by interleaved over several slices.
struct Rate
{
    double perSecond = 0;
    double maxMs = 0;
    // From Post it is the 99th percentile of one run; from interleaved it is the highest of the
    // slices' percentiles, since percentiles of separate runs cannot be averaged into one.
    double p99Ms = 0;
    long failures = 0;
    // Requests made, the failed ones included, so perSecond covers them too.
    long count = 0;
};

/// The slowest single commit of the last `RawSqlite` run, in milliseconds.
double g_rawMaxMs = 0;

/// Rows per second of one-row transactions from `threads` connections for `seconds`.
double RawSqlite(const fs::path& file, int threads, bool synced, double seconds)
{
    // Each call starts from an empty table. The WAL and shared-memory files must go with the
    // database, or SQLite could find the log of an earlier run beside a new file.
    fs::remove(file);
    fs::remove(file.string() + "-wal");
    fs::remove(file.string() + "-shm");
    {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // WAL mode is stored in the database file, so the workers' connections inherit it from
        // this short-lived one. The synchronous setting belongs to a connection, which is why each
        // worker sets its own.
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; CREATE TABLE reports(id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "received_ms INTEGER, url_ms INTEGER, encrypted INTEGER, protocol INTEGER, pn INTEGER, "
            "event TEXT, body TEXT); CREATE INDEX r1 ON reports(protocol, event); CREATE INDEX r2 ON "
            "reports(received_ms);",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::atomic<long> rows{0};
    std::mutex slowestMutex;
    // Reset before a worker exists, so the lock is not needed yet.
    g_rawMaxMs = 0;
    // The cast brings a duration in fractional seconds back to the clock's own ticks, so that
    // `end` has the type of Clock::now().
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&]
            {
                sqlite3* db = nullptr;
                sqlite3_open(file.c_str(), &db);
                // With several writers, only one can hold the write lock. The others wait up to 10
                // s for it instead of getting SQLITE_BUSY at once.
                sqlite3_busy_timeout(db, 10000);
                sqlite3_exec(db, synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF", nullptr,
                             nullptr, nullptr);
                sqlite3_stmt* insert = nullptr;
                sqlite3_prepare_v2(
                    db,
                    "INSERT INTO reports(received_ms, url_ms, encrypted, protocol, pn, event, body) "
                    "VALUES(1, 2, 0, 103, 4, 'merge_move', ?1)",
                    -1, &insert, nullptr);
                while (Clock::now() < end)
                {
                    const auto begun = Clock::now();
                    // Takes the write lock at the start of the transaction, so the wait for other
                    // writers falls here, after `begun`. With 8 or 32 threads the slowest commit
                    // therefore includes queueing as well as the disk's sync.
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                    // SQLITE_STATIC makes SQLite keep the pointer without copying, which is valid
                    // because REPORT lives as long as the program.
                    sqlite3_bind_text(insert, 1, REPORT.data(), static_cast<int>(REPORT.size()),
                                      SQLITE_STATIC);
                    sqlite3_step(insert);
                    sqlite3_reset(insert);
                    // A row counts only once its commit has succeeded; the time of the attempt is
                    // recorded either way.
                    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
                        ++rows;
                    std::lock_guard lock(slowestMutex);
                    g_rawMaxMs = std::max(g_rawMaxMs, Seconds(Clock::now() - begun) * 1000.0);
                }
                // The statement must be finalized first: sqlite3_close refuses to close a
                // connection that still has one.
                sqlite3_finalize(insert);
                sqlite3_close(db);
            });
    const auto start = Clock::now();
    for (auto& w : workers)
        w.join();
    // Divides by the time until the last worker has ended, not by `seconds`: a commit begun just
    // before the deadline still counts, and so does the time it took.
    return static_cast<double>(rows.load()) / Seconds(Clock::now() - start);
}

/// `clients` threads posting for `seconds` (or `posts` in all when positive).
Rate Post(int port, int clients, bool keepAlive, double seconds, long posts = 0,
          const std::string& path = POST_PATH, const std::string& body = "[" + REPORT + "]")
{
    std::mutex mutex;
    std::vector<double> latencies;
    std::atomic<long> failures{0};
    std::atomic<long> left{posts};
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        workers.emplace_back(
            [&]
            {
                // Each client collects its own latencies and merges them once at the end, so that
                // clients never wait for each other's lock between posts.
                std::vector<double> mine;
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(keepAlive);
                client.set_tcp_nodelay(true); // as libcurl, the game's client, does
                // An answer that takes longer than 30 s comes back as an empty result, counted as
                // a failure with its waiting time kept among the latencies.
                client.set_read_timeout(30, 0);
                for (;;)
                {
                    // With a positive `posts` the deadline is ignored and the clients share one
                    // budget. fetch_sub returns the value before the subtraction: with 3 left, the
                    // calls see 3, 2 and 1 and post, and the next sees 0 and stops. Each client
                    // takes one more than it uses, so the counter ends below zero, hence `<= 0`.
                    if (posts > 0 ? left.fetch_sub(1) <= 0 : Clock::now() >= end)
                        break;
                    const auto sent = Clock::now();
                    auto answer = client.Post(path, body, "application/json");
                    mine.push_back(Seconds(Clock::now() - sent) * 1000.0);
                    // No answer at all is a failure on any path. A status other than 200 is one
                    // only on POST_PATH, so the refusals that the flood provokes on its own path
                    // are not counted here.
                    if (!answer || (answer->status != 200 && path == POST_PATH))
                        ++failures;
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
    for (auto& w : workers)
        w.join();
    Rate rate;
    rate.count = static_cast<long>(latencies.size());
    rate.perSecond = static_cast<double>(latencies.size()) / Seconds(Clock::now() - start);
    std::sort(latencies.begin(), latencies.end());
    // With no posts made, back() and the percentile index would have no element to read, so both
    // figures stay 0.
    if (!latencies.empty())
    {
        rate.maxMs = latencies.back();
        // Integer arithmetic keeps the index below the size: 200 latencies give index 198, the
        // second slowest, and 50 give 49, the slowest itself.
        rate.p99Ms = latencies[latencies.size() * 99 / 100];
    }
    rate.failures = failures;
    return rate;
}

/// Connections that send a header line every second and never finish their request.
class SlowClients
{
public:
    SlowClients(int port, int count)
    {
        // Started in the constructor's body, when _stop and _stillOpen, declared after _thread,
        // are already initialised. The constructor returns without waiting for the connections, so
        // they open while the caller goes on.
        _thread = std::thread(
            [this, port, count]
            {
                std::vector<int> fds;
                for (int i = 0; i < count; ++i)
                {
                    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in address{};
                    address.sin_family = AF_INET;
                    address.sin_port = htons(static_cast<std::uint16_t>(port));
                    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    {
                        // A request line and one header without the blank line that would end the
                        // header block, so the server keeps waiting for the rest.
                        const std::string start = "POST " + POST_PATH + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
                        ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
                        fds.push_back(fd);
                    }
                    else
                        ::close(fd);
                }
                for (int line = 0; !_stop; ++line)
                {
                    // Taken by reference, so that a connection the server has cut can be marked -1
                    // in the list and skipped in later rounds.
                    for (int& fd : fds)
                    {
                        const std::string header = "X-Slow-" + std::to_string(line) + ": 1\r\n";
                        // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                        // otherwise SIGPIPE would end the whole benchmark.
                        if (fd >= 0 && ::send(fd, header.data(), header.size(), MSG_NOSIGNAL) < 0)
                        {
                            ::close(fd);
                            fd = -1; // cut by the server
                        }
                    }
                    // The one-second pause is cut into ten naps, so Stop waits about 100 ms at
                    // most for the thread to notice, not a full second.
                    for (int i = 0; i < 10 && !_stop; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
                for (int fd : fds)
                    if (fd >= 0)
                    {
                        ++_stillOpen;
                        ::close(fd);
                    }
            });
    }
    ~SlowClients() { Stop(); }
    // Returns how many connections had not failed a send by the end. It may be called again, as
    // the destructor does after main: joinable() is then false and the same count comes back.
    int Stop()
    {
        _stop = true;
        if (_thread.joinable())
            _thread.join();
        return _stillOpen;
    }

private:
    std::thread _thread;
    std::atomic<bool> _stop{false};
    // A plain int is enough: the thread alone writes it, and Stop reads it only after the join.
    int _stillOpen = 0;
};

/// kelvaro-statsd run as a process of its own on a free port, so that its memory is its own.
class StatsdProcess
{
public:
    // Blocks until the child has printed its first line or closed its output. If the pipe, the
    // spawn or the parsing fails, Port() stays 0, which callers must check.
    explicit StatsdProcess(const fs::path& database)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the write end of the pipe. The parent closes its own
        // copy after the spawn, or a child that died early would never show as end of file and the
        // read below would hang.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // argv holds pointers into these strings, so they must outlive the spawn and must not be
        // changed after the pointers are taken.
        std::vector<std::string> words{KELVARO_STATSD_EXE, "serve", "--port", "0", "--db", database.string()};
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        const bool spawned =
            posix_spawn(&_pid, KELVARO_STATSD_EXE, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // Its first line names the address: "kelvaro-statsd: listening on http://127.0.0.1:PORT ...".
        std::string line;
        char c = 0;
        // Reads byte by byte to stop right at the newline. End of file or 4096 characters end the
        // loop as well.
        while (spawned && line.size() < 4096 && ::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        // posix_spawn leaves the pid unspecified when it fails, so it is set back to a value that
        // the destructor will not signal.
        if (!spawned)
            _pid = -1;
        if (const auto at = line.find("127.0.0.1:"); at != std::string::npos)
            _port = std::atoi(line.c_str() + at + 10);
    }
    // Waits for the child after asking it to end, so that it leaves no zombie and has let go of
    // its database before main removes the folder.
    ~StatsdProcess()
    {
        if (_pid > 0)
        {
            ::kill(_pid, SIGTERM);
            int status = 0;
            ::waitpid(_pid, &status, 0);
        }
    }
    // A copy would signal and wait for the same process a second time.
    StatsdProcess(const StatsdProcess&) = delete;
    StatsdProcess& operator=(const StatsdProcess&) = delete;

    int Port() const { return _port; }
    // Resident memory from Linux's /proc, or -1 when the line cannot be found, for instance
    // because the process is gone. substr(6) drops "VmRSS:"; stol then skips the blanks and stops
    // before the unit.
    long RssKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

private:
    pid_t _pid = -1;
    int _port = 0;
};

// The x column is posts/s over raw rows/s: 800 against 1000 prints 0.80. A raw rate of 0 prints
// 0.00 instead of dividing by zero.
void Row(const std::string& name, const Rate& r, double raw)
{
    std::printf("| %-44s | %9.0f | %9.0f | %5.2f | %8.1f | %8.1f | %6ld |\n", name.c_str(), r.perSecond, raw,
                raw > 0 ? r.perSecond / raw : 0.0, r.p99Ms, r.maxMs, r.failures);
}

// Port 0 lets the system choose a free port, so the real one is known only after Start.
statsd::StatsServerOptions Options(const fs::path& dir, const char* name)
{
    statsd::StatsServerOptions options;
    options.port = 0;
    options.database = dir / name;
    options.project = "bench";
    options.token = "tok";
    return options;
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 3.0;
    fs::path dir;
    // Flags are read in pairs with their values: a last flag without a value is ignored, and so is
    // an unknown pair.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string flag = argv[i];
        if (flag == "--seconds")
            seconds = std::stod(argv[i + 1]);
        else if (flag == "--dir")
            dir = argv[i + 1];
    }
    if (dir.empty())
        dir = fs::current_path() / ("statsd-load-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    std::printf("raw SQLite, one row per transaction, %.0f s each\n\n", seconds);
    std::printf("| %-34s | %9s | %17s |\n|%s|%s|%s|\n", "writer", "rows/s", "slowest commit ms",
                std::string(36, '-').c_str(), std::string(11, '-').c_str(), std::string(19, '-').c_str());
    for (const auto& [name, threads, synced] : {std::tuple{"synced, 1 thread", 1, true},
                                                {"synced, 8 threads", 8, true},
                                                {"synced, 32 threads", 32, true},
                                                {"unsynced, 1 thread", 1, false}})
    {
        // Kept in a statement of its own: g_rawMaxMs must be read after the call, and the order in
        // which the arguments of one printf are evaluated is not fixed.
        const double rate = RawSqlite(dir / "raw.sqlite", threads, synced, seconds);
        std::printf("| %-34s | %9.0f | %17.1f |\n", name, rate, g_rawMaxMs);
    }

    statsd::StatsServer server(Options(dir, "statsd.sqlite"));
    server.Start();
    const int port = server.Port();
    // The disk's sync time wanders by a factor of several from one second to the next (other
    // programs share it): each load runs in slices of half a second, each right after a raw
    // slice of the same length, and both rates are taken over all their slices.
    constexpr double SLICE = 0.5;
    // 3 s give 6 slices and 3.7 s give 7, the remainder being dropped. Anything under half a
    // second still gets one full slice.
    const int slices = std::max(1, static_cast<int>(seconds / SLICE));
    struct Side
    {
        double raw = 0;
        Rate load;
        double rawMaxMs = 0;
    };
    // Runs a raw slice and then a load slice, over and over, and merges the results. `run` gets
    // the length of a slice in seconds and must return the count, failures and latencies of that
    // slice alone; its perSecond is not used.
    const auto interleaved = [&](const std::function<Rate(double)>& run)
    {
        Side side;
        long posts = 0;
        double rawRows = 0;
        for (int i = 0; i < slices; ++i)
        {
            // Turns the rate back into rows so that the slices can be added up: six slices at 1000
            // rows/s give 500 rows each, and 3000 rows over 3 s are 1000 rows/s again.
            rawRows += RawSqlite(dir / "raw.sqlite", 1, true, SLICE) * SLICE;
            side.rawMaxMs = std::max(side.rawMaxMs, g_rawMaxMs);
            const Rate r = run(SLICE);
            posts += r.count;
            side.load.maxMs = std::max(side.load.maxMs, r.maxMs);
            side.load.p99Ms = std::max(side.load.p99Ms, r.p99Ms);
            side.load.failures += r.failures;
        }
        side.raw = rawRows / (slices * SLICE);
        side.load.count = posts;
        side.load.perSecond = static_cast<double>(posts) / (slices * SLICE);
        return side;
    };
    std::printf(
        "\nkelvaro-statsd, one report per post, %.0f s each, in slices of %.1f s alternating with raw\n"
        "SQLite (synced, 1 thread) on the same disk; x = posts/s over raw rows/s; p99 = the worst "
        "slice's\n\n",
        seconds, SLICE);
    std::printf("| %-44s | %9s | %9s | %5s | %8s | %8s | %6s |\n", "load", "posts/s", "raw", "x", "p99 ms",
                "max ms", "failed");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(7, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(8, '-').c_str());
    {
        // The same post without HTTP: what the checks and the commit cost on their own.
        const Side side = interleaved(
            [&](double s)
            {
                // Only the count and the slowest call are filled in, so this row shows 0 for p99
                // and for failures.
                Rate r;
                const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(s));
                while (Clock::now() < end)
                {
                    const auto t = Clock::now();
                    server.HandleReport(POST_PATH, "application/json", "[" + REPORT + "]");
                    r.maxMs = std::max(r.maxMs, Seconds(Clock::now() - t) * 1000.0);
                    ++r.count;
                }
                return r;
            });
        Row("in process (no HTTP), 1 thread", side.load, side.raw);
    }
    for (int clients : {1, 8, 32})
    {
        // Read before the load so that only its own commits count. The raw slices in between write
        // to another database and do not disturb it. 12,000 posts in 1,500 commits print as 8.0
        // posts/commit; the floor of 1 avoids a division by zero.
        const auto commits = server.Store().CommitCount();
        const Side side = interleaved([&](double s) { return Post(port, clients, true, s); });
        char name[64];
        std::snprintf(name, sizeof name, "keep-alive, %d clients (%.1f posts/commit)", clients,
                      static_cast<double>(side.load.count) / static_cast<double>(std::max<std::int64_t>(
                                                                 1, server.Store().CommitCount() - commits)));
        Row(name, side.load, side.raw);
        std::printf("  (slowest raw commit in its slices: %.1f ms)\n", side.rawMaxMs);
    }
    {
        const Side side = interleaved([&](double s) { return Post(port, 32, false, s); });
        Row("new connection per post, 32 clients", side.load, side.raw);
    }
    {
        // Lives across all slices, the raw ones included, so the slow connections stay up while
        // the 8 clients come and go.
        SlowClients slow(port, 64);
        const Side side = interleaved([&](double s) { return Post(port, 8, true, s); });
        const int stillOpen = slow.Stop();
        Row("8 clients beside 64 slow ones", side.load, side.raw);
        std::printf("  (slow connections still open after %.0f s: %d of 64)\n", seconds, stillOpen);
    }
    std::printf("\nmemory of a kelvaro-statsd process of its own (RSS), 32 keep-alive clients\n\n");
    {
        StatsdProcess fresh(dir / "memory.sqlite");
        if (fresh.Port() <= 0)
        {
            std::printf("(kelvaro-statsd did not start)\n");
        }
        else
        {
            const long before = fresh.RssKiB();
            // The budgets add up over the same process: 10,000, then 40,000 twice, then 160,000
            // make 250,000. The 600 s play no part, because a positive post count replaces the
            // deadline.
            Post(fresh.Port(), 32, true, 600, 10000);
            const long after10k = fresh.RssKiB();
            Post(fresh.Port(), 32, true, 600, 40000);
            const long after50k = fresh.RssKiB();
            Post(fresh.Port(), 32, true, 600, 40000);
            const long after90k = fresh.RssKiB();
            Post(fresh.Port(), 32, true, 600, 160000);
            const long after250k = fresh.RssKiB();
            std::printf(
                "| %-34s | %9ld KiB |\n| %-34s | %9ld KiB |\n| %-34s | %9ld KiB |\n| %-34s | %9ld KiB |\n"
                "| %-34s | %9ld KiB |\n",
                "at start", before, "after 10,000 posts", after10k, "after 50,000 posts", after50k,
                "after 90,000 posts", after90k, "after 250,000 posts", after250k);
        }
    }

    std::printf("\nrefused flood: 20,000 posts of 16 KiB with a wrong token, 32 clients\n\n");
    const auto flood0 = Clock::now();
    // The second part of the path is not the token from Options, and the body is plain filler, not
    // JSON.
    const Rate flood = Post(port, 32, true, 600, 20000, "/bench/wrong/1", std::string(16 * 1024, 'x'));
    const double floodSeconds = Seconds(Clock::now() - flood0);
    std::error_code ec;
    // Measured before Stop, because SQLite normally removes the WAL file when the last connection
    // closes. The server's earlier loads went into this same database, so their rows are part of
    // the size.
    const auto fileBytes =
        fs::file_size(dir / "statsd.sqlite", ec) + fs::file_size(dir / "statsd.sqlite-wal", ec);
    std::printf("| %-34s | %9.1f s |\n| %-34s | %9zu |\n| %-34s | %9lld |\n| %-34s | %9.1f MiB |\n| %-34s | "
                "%9.1f ms |\n",
                "time", floodSeconds, "refused rows kept", server.Store().Refused().size(),
                "refusals counted", static_cast<long long>(server.Store().RefusedTotal()), "database and WAL",
                static_cast<double>(fileBytes) / 1048576.0, "slowest answer", flood.maxMs);
    server.Stop();

    std::printf("\nlive page with 30,000 event names\n\n");
    statsd::ReportStore store(dir / "live.sqlite");
    std::vector<statsd::StoredReport> rows;
    // Every row gets an event name of its own, so no two reports share one.
    for (int i = 0; i < 30000; ++i)
        rows.push_back({0, 1000 + i, i, false, 103, 4, "event_" + std::to_string(i), REPORT});
    store.Add(rows);
    statsd::LivePage page(store, "127.0.0.1");
    std::int64_t after = 0;
    double slowest = 0;
    int answers = 0;
    const auto walk0 = Clock::now();
    // The cap of 1000 answers ends the walk even if the feed kept reporting more.
    for (bool more = true; more && answers < 1000; ++answers)
    {
        const auto t = Clock::now();
        const auto feed = nlohmann::json::parse(page.Feed(after, 0, 0, 2000));
        // The time includes parsing the answer's JSON here, not just building it.
        slowest = std::max(slowest, Seconds(Clock::now() - t) * 1000.0);
        // The first report of an answer supplies the id from which the next request continues. An
        // empty answer leaves the position where it was.
        if (!feed["reports"].empty())
            after = feed["reports"][0]["id"];
        more = feed["more"].get<bool>();
    }
    const double walk = Seconds(Clock::now() - walk0);
    const auto older0 = Clock::now();
    // The page itself is dropped; only the time to build it matters, taken from where the walk
    // ended.
    page.Older(after);
    std::printf("| %-34s | %9d |\n| %-34s | %9.2f s |\n| %-34s | %9.1f ms |\n| %-34s | %9.1f ms |\n",
                "feed answers to reach them all", answers, "whole walk", walk, "slowest feed answer", slowest,
                "one page of older reports", Seconds(Clock::now() - older0) * 1000.0);

    // Takes the error code so that a file that cannot be removed neither throws nor changes the
    // exit status.
    fs::remove_all(dir, ec);
    return 0;
}
