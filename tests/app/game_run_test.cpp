/** @file
 * The `kelvaro` executable run as a player or CI runs it, in a child process: files named on
 * the command line that cannot be used, outputs to a full disk (a small tmpfs where the test
 * may mount one, /dev/full, a file-size limit), a data folder owned by another process, and
 * the framework log on standard error.
 */
#include "app/data_folder.h"
#include "tests/support/test_support.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

struct RunResult
{
    int code = -1;
    std::string err;
};

/// Runs the game with `args`; `inChild` runs in the child before the program starts (limits).
RunResult RunGame(const std::vector<std::string>& args, const std::function<void()>& inChild = {})
{
    testing_support::TempDir io;
    const fs::path errFile = io / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (inChild)
            inChild();
        std::vector<char*> argv;
        std::string exe = KELVARO_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    std::ostringstream text;
    text << in.rdbuf();
    result.err = text.str();
    return result;
}

/// A short headless run on `dataDir` with `extra` options.
std::vector<std::string> ShortRun(const fs::path& dataDir, std::vector<std::string> extra,
                                  const char* seconds = "0.5")
{
    std::vector<std::string> args = {"--headless", "--fixed-dt", "0.0166667",  "--seed",        "3",
                                     "--seconds",  seconds,      "--data-dir", dataDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A data folder with a stored best score from an earlier run.
void StoreBestScore(const fs::path& dataDir, int score)
{
    ASSERT_EQ(
        RunGame({"prefs", "set", "user_best_score", std::to_string(score), "--data-dir", dataDir.string()})
            .code,
        0);
}

void ExpectBestScore(const fs::path& dataDir, int score)
{
    // The prefs tool prints to standard output, which the runs above send to /dev/null.
    const fs::path out = dataDir.parent_path() / "best.txt";
    const RunResult r = RunGame({"prefs", "get", "user_best_score", "--data-dir", dataDir.string()},
                                [&]
                                {
                                    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                                    ::dup2(fd, 1);
                                });
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(out), std::to_string(score) + "\n") << "what was stored before is kept";
}

// Every file named on the command line that cannot be used is a command-line error (exit 2,
// the option, the path and the reason), found before anything is stored.
TEST(GameRun, FilesThatCannotBeUsedAreCommandLineErrors)
{
    testing_support::TempDir tmp;
    fs::create_directories(tmp / "folder");
    // A FIFO that nobody writes: reading it would wait for ever.
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    struct FileCase
    {
        const char* option;
        std::string path;
        const char* reason;
    };
    const FileCase cases[] = {
        {"--input", (tmp / "missing.jsonl").string(), "No such file or directory"},
        {"--input", "/proc/x", "No such file or directory"},
        {"--input", "/etc/passwd/x", "Not a directory"},
        {"--input", (tmp / "folder").string(), "is a folder"},
        {"--input", "/dev/zero", "larger than"},
        {"--config", "/dev/zero", "larger than"},
        {"--config", (tmp / "folder").string(), "is a folder"},
        {"--attribution", "/dev/zero", "larger than"},
        {"--ads", "/dev/zero", "larger than"},
        {"--input", (tmp / "fifo").string(), "is not a regular file"},
        {"--config", (tmp / "fifo").string(), "is not a regular file"},
        {"--attribution", (tmp / "fifo").string(), "is not a regular file"},
        {"--ads", (tmp / "fifo").string(), "is not a regular file"},
        {"--record", (tmp / "folder").string(), "is a folder"},
        {"--record", (tmp / "no" / "parent.jsonl").string(), "No such file or directory"},
        {"--record", "/proc/version", ""},
    };
    for (const FileCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.option) + " " + c.path);
        testing_support::TempDir data;
        const RunResult r = RunGame(ShortRun(data.Path(), {c.option, c.path}));
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.option), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(data / "prefs.sqlite")) << "nothing is stored";
    }
}

// A frame shorter than 0.1 ms would make a run of seconds last for ever.
TEST(GameRun, AFixedFrameTooShortIsRefused)
{
    testing_support::TempDir data;
    const RunResult r = RunGame({"--headless", "--no-render", "--fixed-dt", "1e-30", "--seconds", "2",
                                 "--data-dir", data.Path().string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--fixed-dt"), std::string::npos) << r.err;
}

/// The outputs of one run: the summary, or the screenshot (needs drawing).
struct OutputCase
{
    const char* option;
    bool draws;
};
const OutputCase OUTPUTS[] = {{"--summary", false}, {"--screenshot", true}};

std::vector<std::string> RunWithOutput(const fs::path& dataDir, const OutputCase& c, const fs::path& file)
{
    std::vector<std::string> extra = {c.option, file.string(), "--size", "270x480"};
    if (!c.draws)
        extra.push_back("--no-render");
    return ShortRun(dataDir, extra);
}

// A summary or screenshot that the disk does not take is a failure: exit 1 with the reason,
// no partial file left, and the stored settings as they were.
TEST(GameRun, OutputsToAFullDiskFailWithTheReason)
{
    for (const OutputCase& c : OUTPUTS)
    {
        SCOPED_TRACE(c.option);
        testing_support::TempDir tmp;
        const fs::path data = tmp / "data";
        StoreBestScore(data, 4321);

        // /dev/full refuses every write.
        RunResult r = RunGame(RunWithOutput(data, c, "/dev/full"));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;

        ExpectBestScore(data, 4321);
    }
}

// A file-size limit that the stored settings fit under and a full-size screenshot does not:
// the write stops part-way, the part is removed, the run fails with the reason.
TEST(GameRun, AScreenshotPastTheFileSizeLimitFailsAndLeavesNoPartialFile)
{
    testing_support::TempDir tmp;
    const fs::path data = tmp / "data";
    StoreBestScore(data, 4321);
    const fs::path limited = tmp / "limited.png";
    const RunResult r = RunGame(ShortRun(data, {"--screenshot", limited.string()}),
                                []
                                {
                                    rlimit limit{96 * 1024, 96 * 1024}; // the picture has about 160 KiB
                                    ::setrlimit(RLIMIT_FSIZE, &limit);
                                });
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(limited)) << "the partial file is removed";
    ExpectBestScore(data, 4321);
}

// The same on a real full file system: a 64 KiB tmpfs filled up, where the test may mount one.
TEST(GameRun, OutputsToAFullTmpfsFailAndLeaveNoPartialFile)
{
    testing_support::TempDir tmp;
    const fs::path disk = tmp / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};
    {
        // Fill it but for a few hundred bytes.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), block.size()) && filler.flush())
        {
        }
    }
    fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 300);
    for (const OutputCase& c : OUTPUTS)
    {
        SCOPED_TRACE(c.option);
        const fs::path data = tmp / "data";
        StoreBestScore(data, 77);
        const fs::path out = disk / "out";
        const RunResult r = RunGame(RunWithOutput(data, c, out));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));
        ExpectBestScore(data, 77);
    }
}

// A screenshot that is written is a whole PNG (it ends with its IEND chunk).
TEST(GameRun, AWrittenScreenshotIsAWholePng)
{
    testing_support::TempDir tmp;
    const RunResult r = RunGame(RunWithOutput(tmp / "data", OUTPUTS[1], tmp / "shot.png"));
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string png = ReadText(tmp / "shot.png");
    ASSERT_GT(png.size(), 12u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
}

// One process owns a data folder: a second start refuses with the owner's pid; the prefs
// tool still reads beside it, and refuses to change what the owner would overwrite.
TEST(GameRun, ADataFolderOwnedByAnotherProcessIsRefused)
{
    testing_support::TempDir tmp;
    const fs::path data = tmp / "data";
    StoreBestScore(data, 12);
    {
        std::ostringstream err;
        const auto owner = app::DataFolderLock::Acquire(data, err);
        ASSERT_TRUE(owner) << err.str();
        const std::string inUse =
            "the data folder is in use by another Kelvaro (pid " + std::to_string(::getpid()) + ")";

        RunResult r = RunGame(ShortRun(data, {"--no-render"}));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(inUse), std::string::npos) << r.err;

        ExpectBestScore(data, 12);
        r = RunGame({"prefs", "set", "user_best_score", "99", "--data-dir", data.string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(inUse), std::string::npos) << r.err;
        ExpectBestScore(data, 12);
    }
    // The owner is gone (a killed owner lets go the same way): the folder is free again.
    EXPECT_EQ(RunGame(ShortRun(data, {"--no-render"})).code, 0);
    EXPECT_EQ(RunGame({"prefs", "set", "user_best_score", "99", "--data-dir", data.string()}).code, 0);
}

// An input record that the disk refuses fails the run with the reason (it once ended with 0
// and a cut last line), and what stays of it is whole lines: on /dev/full, and on a tmpfs of
// one page that two minutes of recording outgrow.
TEST(GameRun, ARecordTheDiskRefusesFailsAndKeepsItsWholeLines)
{
    testing_support::TempDir tmp;
    const fs::path data = tmp / "data";
    StoreBestScore(data, 4321);
    RunResult r = RunGame(ShortRun(data, {"--no-render", "--autoplay", "--record", "/dev/full"}, "60"));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write the input record /dev/full: No space left on device"),
              std::string::npos)
        << r.err;

    const fs::path disk = tmp / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path record = disk / "record.jsonl";
    r = RunGame(ShortRun(data, {"--no-render", "--autoplay", "--record", record.string()}, "120"));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    const std::string text = ReadText(record);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "no cut last line";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
    ExpectBestScore(data, 4321);
}

// `prefs dump` and `prefs get` only read: a data folder on a read-only file system is read
// (they once refused it as not writable), and nothing is created there.
TEST(GameRun, PrefsReadsAReadOnlyFolder)
{
    testing_support::TempDir tmp;
    const fs::path disk = tmp / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        fs::path dir;
        ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path data = disk / "data";
    StoreBestScore(data, 321);
    std::set<std::string> before;
    for (const auto& entry : fs::directory_iterator(data))
        before.insert(entry.path().filename().string());
    ASSERT_EQ(::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const fs::path out = tmp / "out.txt";
    const auto prefs = [&](std::vector<std::string> args)
    {
        args.insert(args.begin(), "prefs");
        args.push_back("--data-dir");
        args.push_back(data.string());
        return RunGame(args,
                       [&]
                       {
                           const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                           ::dup2(fd, 1);
                       });
    };
    RunResult r = prefs({"dump"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(ReadText(out)).value("user_best_score", 0), 321);
    r = prefs({"get", "user_best_score"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(out), "321\n");
    // Setting still needs a folder it can write.
    EXPECT_EQ(prefs({"set", "user_best_score", "9"}).code, 1);
    r = prefs({"get", "user_best_score"});
    EXPECT_EQ(ReadText(out), "321\n");
    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(data))
        after.insert(entry.path().filename().string());
    EXPECT_EQ(after, before);
}

// What the player earned wins over reports and logs on a disk that fills up: ten minutes of
// play with the statistics server away (the queue grows) and the log on, on a 256 KiB tmpfs
// and under a 64 KiB file-size limit (without the log there: standard error is a file too). The best score of
// the run is in the store at the end, nothing is "lost at close", and on the small disk the queue keeps only
// its newest reports and counts the ones it dropped. (Before, the store's log and the queue took the room and
// the best score was lost.)
TEST(GameRun, ThePlayersProgressWinsOverReportsAndLogsOnAFullDisk)
{
    for (const bool tmpfs : {true, false})
    {
        SCOPED_TRACE(tmpfs ? "256 KiB tmpfs" : "64 KiB file-size limit");
        testing_support::TempDir tmp;
        const fs::path disk = tmp / "disk";
        fs::create_directories(disk);
        if (tmpfs && ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        {
            std::cerr << "skipped: cannot mount a tmpfs here: " << std::strerror(errno) << "\n";
            continue;
        }
        struct Unmount
        {
            fs::path dir;
            bool mounted;
            ~Unmount()
            {
                if (mounted)
                    ::umount2(dir.c_str(), MNT_DETACH);
            }
        } unmount{disk, tmpfs};
        const fs::path data = disk / "data";
        const fs::path summary = tmp / "summary.json";
        std::vector<std::string> options = {"--no-render", "--autoplay", "--summary", summary.string()};
        if (tmpfs)
            options.push_back("--log");
        const RunResult r = RunGame(ShortRun(data, options, "600"),
                                    [tmpfs]
                                    {
                                        if (!tmpfs)
                                        {
                                            rlimit limit{64 * 1024, 64 * 1024};
                                            ::setrlimit(RLIMIT_FSIZE, &limit);
                                        }
                                        ::alarm(120);
                                    });
        ASSERT_EQ(r.code, 0) << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
        EXPECT_EQ(r.err.find("lost at close"), std::string::npos);
        const auto best = nlohmann::json::parse(ReadText(summary)).at("best").get<int>();
        EXPECT_GT(best, 0);
        ExpectBestScore(data, best);
        if (tmpfs)
        {
            EXPECT_NE(r.err.find("the disk is nearly full; the "), std::string::npos);
            std::ifstream queue(data / "post_datas.txt");
            int lines = 0;
            for (std::string line; std::getline(queue, line);)
                ++lines;
            EXPECT_LE(lines, 21);
        }
    }
}

// Files of the data folder that are no regular files of its own: a FIFO (an open or read that
// never returns), a link to /dev/zero (a read that never ends), links to a file of the user's
// (the lock's pid, the log, the settings would be written into it). Each is refused with its
// reason without blocking; the game replaces what is its to replace and never writes through
// a link. The alarm only ends a run that hangs, as these did.
TEST(GameRun, DataFolderFilesThatAreNoRegularFilesAreRefused)
{
    struct Case
    {
        const char* what;
        const char* file;
        enum Kind
        {
            Fifo,
            LinkToZero,
            LinkToPrecious
        } kind;
        int code;
        const char* message; ///< on standard error ("" for none)
        bool replaced;       ///< a regular file of the game's own stands there after the run
    };
    const Case cases[] = {
        {"queue FIFO", "post_datas.txt", Case::Fifo, 0, "post_datas.txt: is not a regular file", true},
        {"queue to /dev/zero", "post_datas.txt", Case::LinkToZero, 0, "post_datas.txt: is a symbolic link",
         true},
        {"install id FIFO", "install_id", Case::Fifo, 0, "", true},
        {"install id to /dev/zero", "install_id", Case::LinkToZero, 0, "", true},
        {"lock linked", "kelvaro.lock", Case::LinkToPrecious, 1, "kelvaro.lock: is a symbolic link", false},
        {"lock FIFO", "kelvaro.lock", Case::Fifo, 1, "kelvaro.lock: is not a regular file", false},
        {"log linked", "Log/log.txt", Case::LinkToPrecious, 0, "", false},
        {"settings linked", "prefs.sqlite", Case::LinkToPrecious, 1, "prefs.sqlite: is a symbolic link",
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testing_support::TempDir tmp;
        const fs::path data = tmp / "data";
        fs::create_directories(data / "Log");
        const fs::path precious = tmp / "precious.txt";
        std::ofstream(precious) << "the user's own\n";
        const fs::path file = data / c.file;
        if (c.kind == Case::Fifo)
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        else
            fs::create_symlink(c.kind == Case::LinkToZero ? fs::path("/dev/zero") : precious, file);

        const RunResult r = RunGame(ShortRun(data, {"--no-render", "--log"}), [] { ::alarm(60); });
        EXPECT_EQ(r.code, c.code) << r.err.substr(0, 2000);
        if (*c.message)
        {
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 2000);
        }
        EXPECT_EQ(ReadText(precious), "the user's own\n") << "nothing written through a link";
        const auto type = fs::symlink_status(file).type();
        EXPECT_EQ(type == fs::file_type::regular, c.replaced);
    }
}

// `--log` shows the framework log on standard error: a post the server refuses can be seen,
// while the token and the A/B product key stay out of every line.
TEST(GameRun, TheLogSwitchShowsARefusedPostWithTheTokenMasked)
{
    httplib::Server server;
    server.Post(".*", [](const httplib::Request&, httplib::Response& res)
                { res.set_content(R"({"sc":"WRONG_TOKEN"})", "application/json"); });
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.listen_after_bind(); });

    testing_support::TempDir tmp;
    nlohmann::json config = nlohmann::json::parse(
        ReadText(testing_support::SourceDir() / "data" / "GameSDK" / "Resources" / "config.json"));
    config["server"] = "http://127.0.0.1:" + std::to_string(port);
    config["token"] = "tok-5ecret-77";
    config["abtestServer"] = "http://127.0.0.1:" + std::to_string(port) + "/abtest";
    config["abtestProdKey"] = "prod-5ecret-88";
    std::ofstream(tmp / "config.json") << config.dump();

    // Real-time frames, so that the answer arrives within the run.
    const std::vector<std::string> args = {
        "--headless", "--no-render",           "--seconds", "1.5",
        "--data-dir", (tmp / "data").string(), "--config",  (tmp / "config.json").string()};
    RunResult quiet = RunGame(args);
    std::vector<std::string> logged = args;
    logged.push_back("--log");
    RunResult r = RunGame(logged);
    server.stop();
    serving.join();

    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(quiet.err.find("DoPostData"), std::string::npos) << "the log is off without the switch";
    EXPECT_NE(r.err.find("PostScheduler.Post: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("WRONG_TOKEN"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("success=False"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("tok-5ecret-77"), std::string::npos) << "the token is masked";
    EXPECT_EQ(r.err.find("prod-5ecret-88"), std::string::npos) << "the product key is masked";
}

} // namespace
