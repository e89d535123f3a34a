/** @file
 * The balance lab's figures (quantiles, round summaries, the side-by-side table), its command
 * line, its picture as a real PNG, and a lab stopped by Ctrl-C or SIGTERM.
 */
#include "app/lab_chart.h"
#include "app/lab_command.h"
#include "app/lab_stats.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace app;

namespace
{
// Builds a round's result without playing one. `gameOver` follows `ok`, so a failed round does not
// count as ended either, and `drops` is a whole-number quarter of the score: 100 gives 25.
LabRound Round(int score, int maxLevel, double seconds, bool ok = true)
{
    LabRound r;
    r.ok = ok;
    r.score = score;
    r.maxLevel = maxLevel;
    r.seconds = seconds;
    r.drops = score / 4;
    r.gameOver = ok;
    return r;
}

// The quantile lies at position q * (n - 1) of the sorted values, counted from 0, and is
// interpolated between its neighbours. For {1, 2, 3, 4} and 0.5 that is position 1.5, so 2.5; for
// {0, 10} and 0.9 it is 0.9, so 9. With eleven values 0.1 falls exactly on position 1, which holds
// 20. Unsorted input is accepted, and no values give 0.
TEST(LabStats, QuantilesInterpolateBetweenRanks)
{
    struct Case
    {
        std::vector<double> values;
        double q;
        double expected;
    };
    for (const Case& c : {Case{{}, 0.5, 0.0},
                          {{7}, 0.1, 7.0},
                          {{3, 1, 2}, 0.5, 2.0},
                          {{1, 2, 3, 4}, 0.5, 2.5},
                          {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, 0.1, 20.0},
                          {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110}, 0.9, 100.0},
                          {{0, 10}, 0.9, 9.0}})
    {
        SCOPED_TRACE(c.values.size());
        EXPECT_DOUBLE_EQ(Quantile(c.values, c.q), c.expected);
    }
}

TEST(LabStats, ReadsTheGamesSummaryAndRefusesAnythingElse)
{
    LabRound r;
    ReadRoundSummary(R"({"score":120,"best":300,"fruits":9,"drops":40,"merges":31,"max_level":7,)"
                     R"("game_over":true,"seconds":88.5})",
                     r);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.score, 120);
    EXPECT_EQ(r.drops, 40);
    EXPECT_EQ(r.merges, 31);
    EXPECT_EQ(r.maxLevel, 7);
    EXPECT_TRUE(r.gameOver);
    EXPECT_DOUBLE_EQ(r.seconds, 88.5);
    LabRound idle;
    // This summary is well formed and has all the fields the reader needs; the zero drops alone
    // make it a failure, with a reason of its own.
    ReadRoundSummary(R"({"score":0,"drops":0,"merges":0,"max_level":-1,"game_over":false,"seconds":60})",
                     idle);
    EXPECT_FALSE(idle.ok) << "a run in which no fruit fell is no round";
    EXPECT_NE(idle.error.find("dropped no fruit"), std::string::npos);
    // In turn: no text, cut JSON, a root that is not an object, missing fields, and a score given
    // as text. Each must end as a failed round with a reason, not as an exception out of the
    // reader.
    for (const char* bad : {"", "{", "[]", R"({"score":1})",
                            R"({"score":"1","drops":1,"merges":1,"max_level":1,)"
                            R"("game_over":true,"seconds":1})"})
    {
        SCOPED_TRACE(bad);
        LabRound b;
        ReadRoundSummary(bad, b);
        EXPECT_FALSE(b.ok);
        EXPECT_FALSE(b.error.empty());
    }
}

TEST(LabStats, SummarizesPlayedRoundsOnly)
{
    // The fifth round failed: it counts as asked for but must not enter any figure. Over the four
    // scores left, p10 is at position 0.3, so 100 + 0.3 * 100 = 130, and p90 at 2.7, so 300 + 0.7
    // * 100 = 370. The score of 0 would pull both down if it were included.
    const std::vector<LabRound> rounds = {Round(100, 6, 10), Round(200, 7, 20), Round(300, 8, 30),
                                          Round(400, 10, 40), Round(0, -1, 0, false)};
    const LabSummary s = Summarize("base", rounds);
    EXPECT_EQ(s.rounds, 5);
    EXPECT_EQ(s.played, 4);
    EXPECT_EQ(s.gameOver, 4);
    EXPECT_DOUBLE_EQ(s.score.median, 250);
    EXPECT_DOUBLE_EQ(s.score.p10, 130);
    EXPECT_DOUBLE_EQ(s.score.p90, 370);
    EXPECT_DOUBLE_EQ(s.seconds.median, 25);
    // `reached[i]` is the share of played rounds whose highest level is at least 7 + i. The levels
    // are 6, 7, 8 and 10, so three of four reach 7, two reach 8, and one reaches both 9 and 10.
    // Dividing by all five rounds would give 0.6 for the first.
    EXPECT_DOUBLE_EQ(s.reached[0], 0.75) << "level 7 or more";
    EXPECT_DOUBLE_EQ(s.reached[1], 0.5);
    EXPECT_DOUBLE_EQ(s.reached[2], 0.25);
    EXPECT_DOUBLE_EQ(s.reached[3], 0.25);
    EXPECT_EQ(Summarize("none", {}).played, 0);
}

TEST(LabStats, TheTablePutsSetsSideBySide)
{
    // The sets differ in size and in the width of their figures, so the second column lines up
    // only if the table pads the first.
    const std::string table = FormatLabTable({Summarize("built-in", {Round(100, 7, 10), Round(300, 9, 30)}),
                                              Summarize("bigger", {Round(50, 6, 5)})});
    std::istringstream lines(table);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line);
    // The screen column of the last `text` in a row: the dash between the percentiles is one
    // character of three bytes.
    const auto column = [](const std::string& row, const std::string& text)
    {
        // The last match is needed because "0.0 %" is also the tail of the first set's "100.0 %".
        const std::size_t at = row.rfind(text);
        if (at == std::string::npos)
            return std::string::npos;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so the count is
        // in characters and not in bytes.
        return static_cast<std::size_t>(std::count_if(row.begin(), row.begin() + static_cast<long>(at),
                                                      [](char c) { return (c & 0xC0) != 0x80; }));
    };
    ASSERT_GE(rows.size(), 12u);
    EXPECT_EQ(rows[0].find("sheets"), 0u);
    const std::size_t second = column(rows[0], "bigger");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(rows[0].find("built-in"), std::string::npos);
    std::map<std::string, std::string> byLabel;
    // The label ends at the first run of two spaces, so labels with single spaces inside, such as
    // "reached level 7", stay whole. A row without such a run is its own label.
    for (const std::string& row : rows)
        byLabel[row.substr(0, row.find("  "))] = row;
    // With scores 100 and 300 the median is 200, p10 is 100 + 0.1 * 200 = 120 and p90 is 280. A
    // single round, as in the second set, gives the same number three times.
    EXPECT_NE(byLabel["score"].find("200  (120 – 280)"), std::string::npos) << byLabel["score"];
    EXPECT_EQ(column(byLabel["score"], "50  (50 – 50)"), second) << "the second column lines up";
    EXPECT_EQ(column(byLabel["reached level 7"], "0.0 %"), second);
    EXPECT_NE(byLabel["reached level 7"].find("100.0 %"), std::string::npos);
    EXPECT_NE(byLabel["reached level 9"].find("50.0 %"), std::string::npos);
    EXPECT_NE(byLabel["rounds played (asked)"].find("2 (2)"), std::string::npos);
}

TEST(LabCommandLine, TakesItsOptionsAndRefusesBadOnes)
{
    std::string error;
    const auto good = ParseLabOptions({"--games", "20", "--jobs", "3", "--seconds", "90", "--seed", "7",
                                       "--sheets", "a", "--compare", "b", "--out", "o"},
                                      error);
    ASSERT_TRUE(good) << error;
    EXPECT_EQ(good->games, 20);
    EXPECT_EQ(good->jobs, 3);
    EXPECT_FLOAT_EQ(good->seconds, 90.0f);
    EXPECT_EQ(good->seed, 7u);
    EXPECT_EQ(good->sheets, "a");
    EXPECT_EQ(good->compare, "b");
    EXPECT_EQ(good->out, "o");
    // The empty list and the lone `--jobs` show that `--games` has no default: a lab must be told
    // how many rounds to play.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{},
                                               {"--jobs", "2"},
                                               {"--games", "0"},
                                               {"--games", "many"},
                                               {"--games", "5", "--jobs"},
                                               {"--games", "5", "--seconds", "-1"},
                                               {"--games", "5", "--bogus", "1"},
                                               {"--games", "5", "--out", ""}})
    {
        std::string why;
        EXPECT_FALSE(ParseLabOptions(bad, why)) << bad.size();
        EXPECT_FALSE(why.empty());
    }
}

// The three runs share one error stream, so each check looks for wording that the earlier runs do
// not print. They also share the output folder, which lets the last check cover all three.
TEST(LabCommandLine, ASheetFolderThatIsNotOneIsRefusedBeforeAnyRound)
{
    testing_support::TempDir dir;
    LabOptions options;
    options.games = 2;
    options.sheets = dir / "missing";
    options.out = dir / "out";
    std::ostringstream out, err;
    EXPECT_EQ(RunLab(options, out, err), 2);
    EXPECT_NE(err.str().find("is not a folder"), std::string::npos) << err.str();
    std::filesystem::create_directories(dir / "empty");
    options.sheets = dir / "empty";
    EXPECT_EQ(RunLab(options, out, err), 2);
    EXPECT_NE(err.str().find("holds no data sheet"), std::string::npos) << err.str();
    std::filesystem::create_directories(dir / "broken" / "JsonFile");
    // The JSON is cut after a comma: the file is there and has a sheet's name, so its content has
    // to be parsed for the fault to be found.
    std::ofstream(dir / "broken" / "JsonFile" / "fruitData.json") << R"([{"id":0,)";
    options.sheets = dir / "broken";
    EXPECT_EQ(RunLab(options, out, err), 2);
    EXPECT_NE(err.str().find("fruitData.json is not JSON"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(options.out / "rounds.jsonl")) << "no round was started";
}

TEST(LabChart, DrawsBothSetsIntoAPng)
{
    testing_support::TempDir dir;
    const std::vector<std::vector<LabRound>> rounds = {{Round(900, 8, 400), Round(1500, 9, 600)},
                                                       {Round(400, 7, 200), Round(700, 8, 300)}};
    const std::vector<LabSummary> sets = {Summarize("built-in", rounds[0]), Summarize("bigger", rounds[1])};
    // An empty string means success. The `lab` folder does not exist yet, so the drawing has to
    // create it.
    ASSERT_EQ(DrawLabChart(sets, rounds, dir / "lab" / "lab.png"), "");

    SDL_Surface* loaded = IMG_Load((dir / "lab" / "lab.png").c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 fixes the order of the bytes in memory as red, green, blue, alpha on every platform,
    // whatever format the PNG was loaded in. The pixel reads below depend on that.
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->w, 1400);
    EXPECT_EQ(image->h, 780);
    std::set<std::uint32_t> colours;
    const auto* pixels = static_cast<const std::uint8_t*>(image->pixels);
    for (int y = 0; y < image->h; ++y)
        for (int x = 0; x < image->w; ++x)
        {
            // Rows are `pitch` bytes apart, which may be more than width * 4.
            const std::uint8_t* p = pixels + y * image->pitch + x * 4;
            // Packs a pixel as 0xRRGGBB and drops alpha, so the set can be asked for a colour as
            // it is usually written. The lookups below want exact matches, which the solid inside
            // of a bar gives even if its edges are blended.
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    SDL_FreeSurface(image);
    EXPECT_TRUE(colours.count(0x2F6FDE)) << "the first set's bars";
    EXPECT_TRUE(colours.count(0xE07A1F)) << "the second set's bars";

    // The score axis's first number ("0", the lower bound of the first bucket) stands centred
    // under its tick at the plot's left edge (x 90), not beside it: the ink of the band of
    // numbers under the axis (y 688 to 708) around there is centred on 90.
    {
        // The picture is loaded a second time because the first surface has already been freed.
        SDL_Surface* again = IMG_Load((dir / "lab" / "lab.png").c_str());
        ASSERT_NE(again, nullptr);
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(again, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(again);
        ASSERT_NE(rgba, nullptr);
        // Leftmost and rightmost columns with ink; -1 means that none has been found.
        int first = -1, last = -1;
        const auto* px = static_cast<const std::uint8_t*>(rgba->pixels);
        // Columns are the outer loop, so they are visited from left to right: the first hit sets
        // `first` and the latest one ends up in `last`. The window from 70 to 114 has to hold the
        // whole first number and none of the next.
        for (int x = 70; x < 115; ++x)
            for (int y = 688; y < 708; ++y)
            {
                const std::uint8_t* p = px + y * rgba->pitch + x * 4;
                // Ink is a pixel whose channels average less than 200, which leaves out a light
                // background and the faintest edges of the glyphs.
                if (p[0] + p[1] + p[2] < 3 * 200)
                {
                    first = first < 0 ? x : first;
                    last = x;
                }
            }
        SDL_FreeSurface(rgba);
        ASSERT_GE(first, 0) << "no number under the axis";
        // Ink from column 87 to 93, for example, has its middle at 90. The tolerance of 1.5 allows
        // for the shape of the glyph and for rounding.
        EXPECT_NEAR((first + last) / 2.0, 90.0, 1.5) << "the number stands beside its tick";
    }

    EXPECT_EQ(DrawLabChart({Summarize("none", {})}, {{}}, dir / "empty.png"), "") << "no rounds still draws";
    // `lab.png` is a regular file by now, so no file can be created below it, not even by a user
    // with full rights.
    EXPECT_NE(DrawLabChart(sets, rounds, dir / "lab" / "lab.png" / "x.png"), "")
        << "an unwritable file is an error";
}
} // namespace

namespace
{
/// Whether a process whose command line mentions `text` still runs.
bool AnyProcessMentions(const std::string& text)
{
    // Entries of /proc that are not processes have no `cmdline`, and a process that has just ended
    // yields nothing. Both read as empty text and do not match.
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Arguments are separated by zero bytes in `cmdline`, so `text` has to lie within one
        // argument. The test's own process is left out.
        if (cmdline.find(text) != std::string::npos && entry.path().filename() != std::to_string(::getpid()))
            return true;
    }
    return false;
}

// A lab stopped while rounds run, by Ctrl-C at its terminal (SIGINT to its whole process
// group) or by SIGTERM to it alone: the running rounds are stopped, the finished ones are
// kept and reported, the cut ones are left out of every figure, and the exit says it was
// stopped. The test waits for its progress lines, not for time.
TEST(LabStop, FinishedRoundsAreReportedCutOnesLeftOutAndTheExitSaysSo)
{
    for (const int signo : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(signo);
        testing_support::TempDir tmp;
        // This path is also the mark by which leftover processes are found at the end. It lies in
        // a fresh temporary folder, so other labs on the machine do not match.
        const std::string out = (tmp / "lab-out").string();
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // Parent and child both call `setpgid` after the fork, so the group exists whichever of
        // them runs first and the later signal to `-pid` has a target.
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::setpgid(0, 0); // as a shell runs a job: Ctrl-C goes to this group
            ::dup2(pipeFds[1], 2);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::close(pipeFds[0]);
            ::alarm(120); // only ends a lab that never stops
            ::execl(KELVARO_EXE, KELVARO_EXE, "lab", "--games", "12", "--jobs", "2", "--seed", "5", "--out",
                    out.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        ::close(pipeFds[1]);
        std::string err;
        char buffer[4096];
        bool signalled = false;
        for (;;)
        {
            // Blocks until the lab writes. The end of the pipe comes once every process holding
            // its write end has closed it, which is why the parent closes its own copy before this
            // loop; otherwise the read would wait for ever.
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            // The search runs over all the text so far, since one read may end in the middle of a
            // progress line.
            err.append(buffer, static_cast<std::size_t>(n));
            // Two rounds finished, others running: stop the lab.
            if (!signalled && err.find("lab: 2/12 rounds") != std::string::npos)
            {
                signalled = true;
                // A negative pid signals the whole group, so the rounds get SIGINT as well as the
                // lab. SIGTERM goes to the lab alone, which then has to stop its rounds itself.
                ASSERT_EQ(signo == SIGINT ? ::kill(-pid, SIGINT) : ::kill(pid, SIGTERM), 0);
            }
        }
        ::close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(signalled) << err;
        // A lab ended by the alarm, or killed by the signal instead of handling it, did not exit
        // by itself and fails here.
        ASSERT_TRUE(WIFEXITED(status)) << err;
        // The shell's convention for a stop by signal: 130 for SIGINT (2) and 143 for SIGTERM
        // (15).
        EXPECT_EQ(WEXITSTATUS(status), 128 + signo) << err;
        EXPECT_FALSE(AnyProcessMentions(out)) << "a round ran on after the lab";

        std::ifstream lines(out + "/rounds.jsonl");
        int reported = 0;
        for (std::string line; std::getline(lines, line); ++reported)
        {
            // A line cut short would throw here and fail the test, so this also checks that the
            // file holds whole lines.
            const auto round = nlohmann::json::parse(line);
            EXPECT_FALSE(round.contains("error")) << line;
            EXPECT_TRUE(round.value("game_over", false)) << "a cut round is no result: " << line;
        }
        // Two rounds had finished before the signal, and more may have finished before it took
        // effect, so the exact number is not known. All twelve would mean that the stop cut
        // nothing.
        EXPECT_GE(reported, 2);
        EXPECT_LT(reported, 12);
        const std::string stopped = std::string("stopped by ") + (signo == SIGINT ? "SIGINT" : "SIGTERM") +
                                    ": " + std::to_string(reported) + " finished round(s) reported, ";
        EXPECT_NE(err.find(stopped), std::string::npos) << err;
        std::ifstream table(out + "/table.txt");
        std::stringstream text;
        text << table.rdbuf();
        // Played and asked must be the same number, for example " 3 (3)", so the cut rounds count
        // neither as played nor as failed. The line break in the search text ties the match to the
        // end of a row.
        const std::string n = std::to_string(reported);
        EXPECT_NE(text.str().find(" " + n + " (" + n + ")\n"), std::string::npos)
            << "the table counts the finished rounds only:\n"
            << text.str();
    }
}
} // namespace
