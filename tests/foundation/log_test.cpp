/*
 * Tests a log that writes labelled items to a file, the console or both, depending on its output
 * option, its lowest level and one switch for the whole process. Named logs come from a registry
 * shared with plain files. File items are read back with ReadAllItems, and console lines are
 * caught by a LogCapture that must exist before the log call. The fixture switches logging on for
 * its own tests and off afterwards, because the test of the shipped setting expects it off.
 */
#include "engine/core/debug_log.h"
#include "foundation/log.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace foundation;

namespace fs = std::filesystem;

namespace
{
class LogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file is named after the running test, so tests do not see each other's items.
        // DeleteLog then removes what an earlier run may have left.
        name = std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
        Log::DeleteLog(name);
        Log::SetOpenLog(true);
    }
    void TearDown() override
    {
        Log::SetOpenLog(false);
        Log::DeleteLog(name);
    }

    /// A log that writes only to its file, without the time prefix.
    std::shared_ptr<Log> FileOnlyLog()
    {
        // The options are set on every call, so a log fetched again after Close or DeleteLog has
        // them too.
        auto log = Log::GetLog(name);
        log->outputOption = LogOutputOption::File;
        log->hideTime = true;
        return log;
    }

    /// The items after the "Log Open." item.
    std::vector<std::string> Items(Log& log)
    {
        auto items = log.ReadAllItems();
        // A failed EXPECT does not stop the function, so the check below is still needed: erasing
        // from an empty vector is undefined behaviour.
        EXPECT_FALSE(items.empty());
        if (!items.empty())
            items.erase(items.begin());
        return items;
    }

    std::string name;
};

// Max is one past Error, the last of the real levels 0 to 4, so a new level has to move it.
TEST(LogEnums, ValuesAreFixed)
{
    EXPECT_EQ(static_cast<int>(LogLevel::Verbose), 0);
    EXPECT_EQ(static_cast<int>(LogLevel::Error), 4);
    EXPECT_EQ(static_cast<int>(LogLevel::Max), 5);
    EXPECT_EQ(static_cast<int>(LogOutputOption::FileAndConsole), 0);
    EXPECT_EQ(static_cast<int>(LogOutputOption::None), 3);
}

// Uses plain TEST, not the fixture, whose SetUp would switch logging on.
TEST(LogShipped, LevelOperationsProduceNoOutputWhenLoggingIsOff)
{
    ASSERT_FALSE(Log::IsOpenLog()); // the shipped setting
    engine::LogCapture capture;
    Log::V("a");
    Log::D("b", 1);
    Log::I("c");
    Log::W("d");
    Log::E("e");
    Log::print("f");
    Log::printc("g");
    Log::sDefaultFile()->e("h");
    EXPECT_TRUE(capture.Lines().empty());
    // The default log exists but has touched no file.
    EXPECT_EQ(Log::sDefaultFile()->fileName(), "log.txt");
    EXPECT_EQ(Log::sDefaultFile()->Capacity(), 262144);
    EXPECT_EQ(Log::sDefaultFile()->outputOption, LogOutputOption::FileAndConsole);
    EXPECT_EQ(Log::sDefaultFile()->logLevelMin, LogLevel::Verbose);
    EXPECT_FALSE(fs::exists(RecyclerFile::SaveDirectory() / "log.txt"));
}

TEST_F(LogTest, EachOpenWritesALogOpenItem)
{
    auto log = FileOnlyLog();
    log->d("first");
    log->Close();
    log = FileOnlyLog();
    log->d("second");
    const auto items = log->ReadAllItems();
    ASSERT_EQ(items.size(), 4u);
    // The opening item carries the full date and time even though hideTime is set; the items after
    // it have no prefix.
    const std::regex open(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\] Log Open\.)");
    EXPECT_TRUE(std::regex_match(items[0], open)) << items[0];
    EXPECT_EQ(items[1], "D/ first");
    EXPECT_TRUE(std::regex_match(items[2], open)) << items[2];
    EXPECT_EQ(items[3], "D/ second");
}

TEST_F(LogTest, FileItemReadsTimeLabelTagValues)
{
    auto log = FileOnlyLog();
    log->hideTime = false;
    log->tag("net");
    // A null value prints as nothing but keeps its separator, which is why the pattern has two
    // spaces between 404 and 0.25.
    log->w("status", 404, nullptr, 0.25);
    // An empty tag removes the |net| part from the items that follow.
    log->tag("");
    log->i("plain");
    const auto items = Items(*log);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(std::regex_match(items[0], std::regex(R"(\[\d\d:\d\d:\d\d\] W/ \|net\| status 404  0\.25)")))
        << items[0];
    EXPECT_TRUE(std::regex_match(items[1], std::regex(R"(\[\d\d:\d\d:\d\d\] I/ plain)"))) << items[1];
}

TEST_F(LogTest, LowestLevelFiltersAndEveryLevelHasItsLabel)
{
    auto log = FileOnlyLog();
    log->v("v");
    log->d("d");
    log->i("i");
    log->w("w");
    log->e("e");
    // The lowest level itself still passes, and the change affects only later items; the five
    // already written stay.
    log->logLevelMin = LogLevel::Warning;
    log->i("dropped");
    log->w("kept");
    EXPECT_EQ(Items(*log), (std::vector<std::string>{"V/ v", "D/ d", "I/ i", "W/ w", "E/ e", "W/ kept"}));
}

TEST_F(LogTest, OutputOptionChoosesFileAndConsole)
{
    struct Case
    {
        LogOutputOption option;
        bool console;
        bool file;
    };
    for (const Case& c : {Case{LogOutputOption::FileAndConsole, true, true},
                          {LogOutputOption::File, false, true},
                          {LogOutputOption::Console, true, false},
                          {LogOutputOption::None, false, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.option));
        // Removes the file of the previous case, which would otherwise make the file check true
        // for the console-only case.
        Log::DeleteLog(name);
        auto log = FileOnlyLog();
        // Replaces the file-only option before anything is written. The last two cases show that
        // fetching a log does not create its file.
        log->outputOption = c.option;
        engine::LogCapture capture;
        log->d("x");
        EXPECT_EQ(capture.Contains("x"), c.console);
        EXPECT_EQ(fs::exists(log->FilePath()), c.file);
    }
}

TEST_F(LogTest, ConsoleLinesUseColourAndChannelOfTheLevel)
{
    auto log = FileOnlyLog();
    log->outputOption = LogOutputOption::Console;
    engine::LogCapture capture;
    // Console text has no level label. Errors are red, debug lines have no colour markup, and a
    // colour set on the log is used for the verbose line.
    log->e("boom", 1);
    log->w("careful");
    log->d("plain");
    log->color("#ff8800");
    log->v("mine");
    ASSERT_EQ(capture.Lines().size(), 4u);
    EXPECT_EQ(capture.Lines()[0].channel, engine::LogChannel::Error);
    EXPECT_EQ(capture.Lines()[0].text, "<color=red>boom 1</color>");
    EXPECT_EQ(capture.Lines()[1].channel, engine::LogChannel::Warning);
    EXPECT_EQ(capture.Lines()[2].channel, engine::LogChannel::Debug);
    EXPECT_EQ(capture.Lines()[2].text, "plain");
    EXPECT_EQ(capture.Lines()[3].text, "<color=#ff8800>mine</color>");
}

TEST_F(LogTest, StaticOperationsGoThroughTheDefaultLog)
{
    engine::LogCapture capture;
    Log::E("default", 7);
    Log::printc("highlight");
    EXPECT_TRUE(capture.Contains("default 7"));
    EXPECT_TRUE(capture.Contains("<color=cyan>highlight</color>"));
    const auto items = Log::sDefaultFile()->ReadAllItems();
    ASSERT_FALSE(items.empty());
    // Searches inside the item because the default log keeps its time prefix. It is still the last
    // item after printc, so the highlighted line went to the console only.
    EXPECT_NE(items.back().find("E/ default 7"), std::string::npos);
    // Leaves no log.txt behind; LogShipped checks that this file does not exist and may run later
    // when tests are shuffled or repeated.
    Log::DeleteLog(Log::DefaultLog);
}

TEST_F(LogTest, RegistryIsSharedWithPlainFiles)
{
    auto plain = RecyclerFile::GetFile(name, 100);
    try
    {
        Log::GetLog(name);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below sees only what GetLog throws.
        FAIL() << "GetLog took a plain file's name";
    }
    catch (const std::logic_error& error)
    {
        EXPECT_EQ(std::string(error.what()), name + " is used as RecyclerFile");
    }
    // Closing the plain file frees its name, so GetLog can take it. The other way round there is
    // no conflict: GetFile returns the log itself.
    plain->Close();

    auto log = Log::GetLog(name);
    EXPECT_EQ(RecyclerFile::GetFile(name), log);
}
} // namespace
