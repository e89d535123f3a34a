/** @file
 * kelvaro-statsd: the development statistics server and its report commands.
 *
 *   kelvaro-statsd serve [--host H] [--port N] [--db FILE] [--keys FILE] [--plan FILE]
 *                        [--fail-first N] [--fail-status S] [--answer TEXT] [--delay-ms N]
 *   kelvaro-statsd list  [--db FILE] [--protocol N] [--event CODE] [--limit N]
 *   kelvaro-statsd count [--db FILE]
 *
 * `serve` also serves the live page on /live. `list` and `count` read a file that exists.
 *
 * `--keys FILE` is a settings file in the SDK's configuration format (the game's `--config`
 * file serves): its "key", "abtestAccessKey", "abtestDesKey", "project" and "token".
 */
#include "tools/statsd/stats_server.h"

#include <charconv>
#include <csignal>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Written by the signal handler and polled by Serve. This type is what the language lets a handler
// write to without a lock.
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int)
{
    // Only sets the flag: stopping the server or printing from here would call functions that are
    // not allowed inside a signal handler.
    g_stopRequested = 1;
}

const char* USAGE = R"(usage:
  kelvaro-statsd serve [--host H] [--port N] [--db FILE] [--keys FILE] [--plan FILE]
                       [--fail-first N] [--fail-status S] [--answer TEXT] [--delay-ms N]
  kelvaro-statsd list  [--db FILE] [--protocol N] [--event CODE] [--limit N]
  kelvaro-statsd count [--db FILE]
Reports go to and are read from --db (default statsd.sqlite); list and count need it to exist.
serve shows the reports live at http://HOST:PORT/live. --keys names a settings file in
the SDK's configuration format ("key", "abtestAccessKey", "abtestDesKey", "project", "token").
)";

// Converts an option's value and names the flag in the error. The whole text must be one integer
// that fits an int, so "80a", " 80", "+80" and an empty value are refused while "-1" passes;
// callers check their own ranges.
int Number(const std::string& flag, const std::string& value)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec != std::errc() || end != value.data() + value.size())
        throw std::invalid_argument(flag + ": \"" + value + "\" is not a whole number");
    return n;
}

// Runs the server until a signal arrives or it stops by itself. All options are read and checked
// before the server is built, so a wrong one fails without starting anything. The map hands the
// flags over in alphabetical order, not in the order typed.
int Serve(const std::map<std::string, std::string>& args)
{
    statsd::StatsServerOptions options;
    for (const auto& [flag, value] : args)
    {
        if (flag == "--host")
            options.host = value;
        else if (flag == "--port")
            options.port = Number(flag, value);
        else if (flag == "--db")
            options.database = value;
        else if (flag == "--keys")
            options.LoadKeys(value);
        else if (flag == "--plan")
            options.planFile = std::filesystem::path(value);
        else if (flag == "--fail-first")
        {
            options.failFirst = Number(flag, value);
            if (options.failFirst < 0)
                throw std::invalid_argument("--fail-first: a count of 0 or more");
        }
        else if (flag == "--fail-status")
        {
            // A failure the game must retry or refuse: an HTTP error status, never a success
            // (0 or 200 would quietly turn --fail-first off) nor a number no status line has.
            options.failStatus = Number(flag, value);
            if (options.failStatus < 400 || options.failStatus > 599)
                throw std::invalid_argument("--fail-status: an HTTP error status from 400 to 599");
        }
        else if (flag == "--answer")
            options.answer = value;
        else if (flag == "--delay-ms")
            options.delayMs = Number(flag, value);
        else
            throw std::invalid_argument("serve: unknown option " + flag);
    }
    // Checked after the loop so that the default port goes through the same test as a given one.
    if (options.port < 0 || options.port > 65535)
        throw std::invalid_argument("--port: 0 to 65535");
    if (options.host != "127.0.0.1" && options.host != "localhost" && options.host != "::1")
        std::cerr << "kelvaro-statsd: warning: listening on " << options.host
                  << ", not only on this machine; it is a development server\n";

    statsd::StatsServer server(options);
    // The handlers are installed before Start, so a signal that arrives while the server is
    // starting is remembered in the flag and ends the loop below at its first test.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    server.Start();
    std::cout << "kelvaro-statsd: listening on " << server.BaseUrl() << " (live page " << server.BaseUrl()
              << "/live, reports in " << options.database.string()
              << (options.desKey.empty() ? ", no report key" : ", report key set")
              << (options.abAccessKey.empty() ? ", no A/B keys" : ", A/B keys set") << ")" << std::endl;
    // The handler cannot wake this thread, so the flag is polled; a stop request is noticed within
    // about a tenth of a second.
    while (!g_stopRequested && server.IsRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stopping comes before the total is read, so that the printed number is taken after serving
    // has ended.
    server.Stop();
    std::cout << "kelvaro-statsd: stopped with " << server.Store().ReportTotal() << " reports stored"
              << std::endl;
    return 0;
}

// Prints the matching reports one per line, with tabs between the id, protocol, event, encryption
// state and body. Options that are not given leave the filter's own defaults in place.
int List(const std::map<std::string, std::string>& args)
{
    std::filesystem::path db = "statsd.sqlite";
    statsd::ReportFilter filter;
    for (const auto& [flag, value] : args)
    {
        if (flag == "--db")
            db = value;
        else if (flag == "--protocol")
            filter.protocol = Number(flag, value);
        else if (flag == "--event")
            filter.event = value;
        else if (flag == "--limit")
            filter.limit = Number(flag, value);
        else
            throw std::invalid_argument("list: unknown option " + flag);
    }
    // MustExist makes a mistyped path an error; otherwise the command would create an empty
    // database and report nothing found. Opening still brings an older file's tables up to date,
    // so the file has to be writable.
    const statsd::ReportStore store(db, statsd::OpenMode::MustExist);
    // The body is printed as stored and comes last, so a tab inside it does not shift the other
    // columns. A report without an event shows "-" to keep the column filled.
    for (const statsd::StoredReport& r : store.List(filter))
        std::cout << r.id << '\t' << r.protocol << '\t' << (r.event.empty() ? "-" : r.event) << '\t'
                  << (r.encrypted ? "encrypted" : "plain") << '\t' << r.body << '\n';
    return 0;
}

// Prints one line for each pair of protocol and event, then their sum. It accepts only --db.
int Count(const std::map<std::string, std::string>& args)
{
    std::filesystem::path db = "statsd.sqlite";
    for (const auto& [flag, value] : args)
    {
        if (flag == "--db")
            db = value;
        else
            throw std::invalid_argument("count: unknown option " + flag);
    }
    const statsd::ReportStore store(db, statsd::OpenMode::MustExist);
    std::int64_t total = 0;
    std::cout << "protocol\tevent\tcount\n";
    for (const statsd::ReportCount& c : store.Count())
    {
        std::cout << c.protocol << '\t' << (c.event.empty() ? "-" : c.event) << '\t' << c.count << '\n';
        // Summing the printed groups keeps the total in step with the lines above it, even if
        // another process adds reports meanwhile.
        total += c.count;
    }
    std::cout << "total\t\t" << total << '\n';
    return 0;
}
} // namespace

// Returns 0 on success or for help, 1 when the work itself fails and 2 for a wrong command line.
int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty())
    {
        std::cerr << USAGE;
        return 2;
    }
    // Help is looked for among all the words before anything is parsed, so it works after a
    // command or in an otherwise incomplete line.
    for (const std::string& word : words)
        if (word == "--help" || word == "-h")
        {
            std::cout << USAGE;
            return 0;
        }
    try
    {
        std::map<std::string, std::string> args;
        // Words after the command are taken in pairs: "serve --port 8080" gives args["--port"] =
        // "8080". A flag without a value throws, and a repeated flag keeps its last value.
        for (std::size_t i = 1; i < words.size(); i += 2)
        {
            if (words[i].rfind("--", 0) != 0 || i + 1 >= words.size())
                throw std::invalid_argument(words[i] + ": an option and its value expected");
            args[words[i]] = words[i + 1];
        }
        if (words[0] == "serve")
            return Serve(args);
        if (words[0] == "list")
            return List(args);
        if (words[0] == "count")
            return Count(args);
        throw std::invalid_argument("unknown command " + words[0]);
    }
    catch (const std::invalid_argument& e)
    {
        std::cerr << "kelvaro-statsd: " << e.what() << "\n" << USAGE;
        return 2;
    }
    catch (const std::exception& e)
    {
        // A file that cannot be read or a port that cannot be bound: no usage text.
        std::cerr << "kelvaro-statsd: " << e.what() << "\n";
        return 1;
    }
}
