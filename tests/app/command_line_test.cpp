/*
 * Passes argument lists to the parser and, for `prefs`, hands the parsed options on to the command
 * itself, all inside the test process. A parse yields either options or an error text, and the
 * tests check for both outcomes. The prefs tests wrap both steps in a `run` lambda that adds the
 * test's own temporary folder as the data folder. Successive calls in a test therefore share one
 * store, and their order matters: a get or dump sees what the earlier sets left there.
 */
#include "app/command_line.h"
#include "app/prefs_command.h"
#include "engine/store/prefs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using app::ParseCommandLine;

TEST(CommandLineTest, GameOptions)
{
    const auto r = ParseCommandLine({"--headless", "--fixed-dt", "0.0166667", "--seconds", "3", "--seed", "7",
                                     "--size", "540x960", "--data-dir", "/tmp/x", "--screenshot", "p.png"});
    ASSERT_TRUE(r.options) << r.error;
    const app::Options& o = *r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_FLOAT_EQ(o.fixedDt, 0.0166667f);
    EXPECT_FLOAT_EQ(o.seconds, 3.0f);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.width, 540);
    EXPECT_EQ(o.height, 960);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.screenshot, "p.png");
    EXPECT_FALSE(o.prefsCommand);
    EXPECT_EQ(o.scene, "game");
    EXPECT_EQ(ParseCommandLine({"--scene", "demo"}).options->scene, "demo");
}

TEST(CommandLineTest, BadCommandLinesAreRefusedWithAReason)
{
    // Some entries are close to valid ones. `1e-30` and `0.00009` are positive numbers but shorter
    // than the 0.1 ms minimum frame, `0x10` has the WxH form with a width of zero, and `prefs
    // dump` does not take a game option such as `--headless`.
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--fixed-dt"},
        {"--fixed-dt", "0"},
        {"--fixed-dt", "abc"},
        {"--fixed-dt", "1e-30"},
        {"--fixed-dt", "0.00009"},
        {"--size", "100"},
        {"--size", "0x10"},
        {"--seed", "-1"},
        {"--seconds", "nan"},
        {"prefs"},
        {"prefs", "get"},
        {"prefs", "set", "k"},
        {"prefs", "frob", "k"},
        {"prefs", "dump", "--headless"},
        {"prefs", "set", "k", "v", "--type", "bool"},
        {"--scene"},
        {"--scene", "menu"},
        // Nothing is drawn: the screenshot would fail only after the whole run.
        {"--no-render", "--screenshot", "p.png"},
        {"--screenshot", "p.png", "--no-render"},
    };
    for (const auto& args : bad)
    {
        // Each list has a first word, so `front()` is valid; the second word is added where there
        // is one.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        const auto r = ParseCommandLine(args);
        EXPECT_FALSE(r.options);
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(PrefsCommandTest, SetGetDumpDelete)
{
    testing_support::TempDir dir;
    auto run = [&](std::vector<std::string> args, std::string* out = nullptr)
    {
        args.push_back("--data-dir");
        args.push_back(dir.Path().string());
        const auto parsed = ParseCommandLine(args);
        // A fatal ASSERT needs a function returning void, and this lambda returns the exit code,
        // hence EXPECT.
        EXPECT_TRUE(parsed.options) << parsed.error;
        std::ostringstream o, e;
        const int code = app::RunPrefsCommand(*parsed.options, o, e);
        if (out)
            *out = o.str();
        return code;
    };

    EXPECT_EQ(run({"prefs", "set", "user_best_score", "120"}), 0);
    EXPECT_EQ(run({"prefs", "set", "volume", "0.5"}), 0);
    // Without `--type`, 120 and 0.5 are stored as numbers; here the type keeps 12 as text, which
    // the dump shows by its quotes.
    EXPECT_EQ(run({"prefs", "set", "name", "12", "--type", "string"}), 0);
    EXPECT_EQ(run({"prefs", "set", "n", "1.5", "--type", "int"}), 2);

    std::string out;
    EXPECT_EQ(run({"prefs", "dump"}, &out), 0);
    EXPECT_NE(out.find("\"user_best_score\": 120"), std::string::npos) << out;
    EXPECT_NE(out.find("\"volume\": 0.5"), std::string::npos) << out;
    EXPECT_NE(out.find("\"name\": \"12\""), std::string::npos) << out;

    EXPECT_EQ(run({"prefs", "get", "name"}, &out), 0);
    EXPECT_EQ(out, "\"12\"\n");
    EXPECT_EQ(run({"prefs", "delete", "name"}), 0);
    // Exit code 1 reports a key that is not stored, unlike the 2 for a value that does not fit its
    // type.
    EXPECT_EQ(run({"prefs", "get", "name"}), 1);
}

// NaN and infinity are no float the game stores, and a dump could not show them: asked for
// as floats they are refused; with no type they are text.
TEST(PrefsCommandTest, NumbersThatAreNotFiniteAreNoFloats)
{
    testing_support::TempDir dir;
    auto run = [&](std::vector<std::string> args, std::string* out = nullptr)
    {
        args.push_back("--data-dir");
        args.push_back(dir.Path().string());
        const auto parsed = ParseCommandLine(args);
        EXPECT_TRUE(parsed.options) << parsed.error;
        std::ostringstream o, e;
        const int code = app::RunPrefsCommand(*parsed.options, o, e);
        // Both streams are joined here so that the reason for a refusal can be searched. The dump
        // below parses this text as JSON, so it also has to leave the error stream empty.
        if (out)
            *out = o.str() + e.str();
        return code;
    };
    std::string out;
    // 1e39 is finite as a double but beyond the largest float, about 3.4e38, so it must be refused
    // as well.
    for (const char* text : {"nan", "-nan", "inf", "-infinity", "1e39"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(run({"prefs", "set", "x", text, "--type", "float"}, &out), 2);
        EXPECT_NE(out.find("is not a finite number"), std::string::npos) << out;
    }
    EXPECT_EQ(run({"prefs", "get", "x"}), 1) << "nothing was stored";
    EXPECT_EQ(run({"prefs", "set", "y", "inf"}), 0);
    EXPECT_EQ(run({"prefs", "dump"}, &out), 0);
    // Comparing the whole object also shows that none of the refused values of `x` left a key
    // behind.
    EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(R"({"y": "inf"})"));
}

// Keys and texts that are not UTF-8 (from `prefs set`, or written into the store by another
// program) print as U+FFFD: the dump stays JSON and nothing aborts.
TEST(PrefsCommandTest, TextThatIsNotUtf8PrintsReplaced)
{
    testing_support::TempDir dir;
    auto run = [&](std::vector<std::string> args, std::string* out = nullptr)
    {
        args.push_back("--data-dir");
        args.push_back(dir.Path().string());
        const auto parsed = ParseCommandLine(args);
        EXPECT_TRUE(parsed.options) << parsed.error;
        std::ostringstream o, e;
        const int code = app::RunPrefsCommand(*parsed.options, o, e);
        if (out)
            *out = o.str();
        return code;
    };
    // None of these three bytes can occur in UTF-8, so each becomes its own U+FFFD, which is EF BF
    // BD in bytes.
    const std::string bad = "\xff\xfe\xc0";
    EXPECT_EQ(run({"prefs", "set", "badkey", bad}), 0);
    EXPECT_EQ(run({"prefs", "set", "key" + bad, "plain", "--type", "string"}), 0);

    std::string out;
    EXPECT_EQ(run({"prefs", "dump"}, &out), 0);
    // With exceptions off, bad JSON gives a discarded value, which fails the object check below
    // instead of throwing.
    const auto dumped = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(dumped.is_object()) << out;
    EXPECT_EQ(dumped["badkey"], "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(dumped["key\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"], "plain");
    EXPECT_EQ(run({"prefs", "get", "badkey"}, &out), 0);
    EXPECT_EQ(out, "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"\n");
    // The lookup takes the raw bytes of the key, not the replaced form that the dump prints.
    EXPECT_EQ(run({"prefs", "get", "key" + bad}, &out), 0);
}
