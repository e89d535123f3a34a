/** @file
 * The platform registry: default desktop stand-ins on first use, replacements for tests,
 * the command line's options, and the engine polling the stand-ins without being told.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/desktop_attribution.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/desktop_trusted_clock.h"
#include "engine/platform/platform.h"
#include "platform_test_support.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace
{
using namespace engine;
using platform_test::MessageLog;

// Checks what the Platform registry holds after it is set up, replaced, reset or given bad files,
// and how option texts become values. The fixture installs the desktop services headless over a
// temporary directory and resets the registry at the end, because that state is global and would
// leak into the next test. Services are reached through Platform's accessors, and a dynamic_cast
// to the desktop class gives access to the settings that reached them. The option tests need no
// registry and work on PlatformOptions alone.
struct PlatformTest : ::testing::Test
{
    PlatformTest()
    {
        PlatformOptions options;
        options.dataDir = dir / "data";
        options.headless = true;
        Platform::InstallDesktop(options);
    }
    ~PlatformTest() override { Platform::Reset(); }

    // Replaces an earlier file of the same name, which the loop over bad files relies on. The
    // temporary stream is closed at the end of its statement, so the text is complete on disk
    // before the path is returned.
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }

    testing_support::TempDir dir;
};

TEST_F(PlatformTest, TheRunningEngineIsAttachedOnFirstUse)
{
    // Built after the fixture has installed the services, so the link between the two can only
    // come from the first use of Platform below.
    Engine engine;
    auto& log = SceneObject::Create("GameSdkManager").AddComponent<MessageLog>();
    Platform::Host().SendMessageToObject("GameSdkManager", "OnGoogleAdId", "id");
    engine.StepFrames(1);
    // ASSERT rather than EXPECT, since the second half makes sense only if the first message came
    // through.
    ASSERT_EQ(log.received.size(), 1u) << "polled by the engine without an explicit attach";

    Platform::AttachTo(engine); // a second attach adds no second poll
    Platform::Host().SendMessageToObject("GameSdkManager", "OnGoogleAdId", "again");
    engine.StepFrames(1);
    EXPECT_EQ(log.received.size(), 2u);
}

TEST_F(PlatformTest, InstallsTheDesktopStandInsForTheOptions)
{
    PlatformOptions options;
    options.dataDir = dir / "data";
    options.headless = true;
    options.seed = 99;
    options.clockOffsetHours = 22.0;
    // The one countdownSeconds value of the file must end up in rewardedSeconds, which is read
    // back as 7 below. The file has no seed on purpose, so the run's seed of 99 applies.
    options.adsFile = Write("ads.json", R"({"fillRate": 0.25, "countdownSeconds": 7})");
    options.attributionFile = Write("af.json", R"({"media_source":"x"})");
    options.attributionDelaySeconds = 0.5;
    Platform::InstallDesktop(options);

    // The cast gives null if another implementation is installed, and the ASSERT after it stops
    // the test before the pointer is used.
    auto* ads = dynamic_cast<DesktopAdNetwork*>(&Platform::Ads());
    ASSERT_TRUE(ads);
    EXPECT_DOUBLE_EQ(ads->Settings().fillRate, 0.25);
    EXPECT_DOUBLE_EQ(ads->Settings().rewardedSeconds, 7.0);
    EXPECT_EQ(ads->Seed(), 99u) << "the run's seed when the file names none";

    auto* attribution = dynamic_cast<DesktopAttribution*>(&Platform::AttributionSdk());
    ASSERT_TRUE(attribution);
    EXPECT_EQ(attribution->Settings().conversionFile, options.attributionFile);
    EXPECT_DOUBLE_EQ(attribution->Settings().deliveryDelaySeconds, 0.5);

    EXPECT_DOUBLE_EQ(Platform::TrustedTime().OffsetHours(), 22.0);
    auto* host = dynamic_cast<DesktopHostApplication*>(&Platform::Host());
    ASSERT_TRUE(host);
    EXPECT_FALSE(host->Settings().openLinks) << "headless runs open no links";
    EXPECT_EQ(host->InternalStorage(), (dir / "data").string());
}

TEST_F(PlatformTest, BadFilesChangeNothing)
{
    // The addresses are the proof: an installation that replaced a service and then failed would
    // leave a different object behind.
    AdNetwork* before = &Platform::Ads();
    HostApplication* hostBefore = &Platform::Host();
    struct Case
    {
        const char* what;
        bool ads;
        const char* text; // nullptr: no file at all
        const char* message;
    };
    // The attribution rows matter for the order of work: their failure must also leave the ad
    // network and host alone, so both files have to be read before anything is replaced.
    for (const Case& c : {Case{"ads missing", true, nullptr, "cannot be read"},
                          Case{"ads bad", true, R"({"fillRate": -1})", "\"fillRate\""},
                          Case{"attribution missing", false, nullptr, "cannot read"},
                          Case{"attribution bad", false, "nope", "is not a JSON object"}})
    {
        SCOPED_TRACE(c.what);
        PlatformOptions options;
        // The missing file has a name that is never written, so file.json left over from the row
        // before cannot be picked up.
        const auto file = c.text ? Write("file.json", c.text) : dir / "absent.json";
        (c.ads ? options.adsFile : options.attributionFile) = file;
        try
        {
            // Must throw a std::runtime_error whose text holds the row's fragment; returning
            // normally is recorded as a failure.
            Platform::InstallDesktop(options);
            ADD_FAILURE() << "installed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(&Platform::Ads(), before);
        EXPECT_EQ(&Platform::Host(), hostBefore);
    }
}

TEST_F(PlatformTest, ReplacementsAndReset)
{
    auto clock = std::make_unique<DesktopTrustedClock>(5.0);
    // Kept only to compare addresses, as the registry owns the clock after the move.
    TrustedClock* mine = clock.get();
    Platform::SetTrustedTime(std::move(clock));
    EXPECT_EQ(&Platform::TrustedTime(), mine);

    // Setting null drops the clock of 5 hours. The next access makes a new one with offset 0, so
    // the accessor still has an object to return.
    Platform::SetTrustedTime(nullptr);
    EXPECT_DOUBLE_EQ(Platform::TrustedTime().OffsetHours(), 0.0) << "a default one, made on use";

    Platform::Reset();
    // Works directly after the reset because the accessor creates the desktop service when there
    // is none.
    EXPECT_TRUE(dynamic_cast<DesktopAttribution*>(&Platform::AttributionSdk()));
}

TEST(PlatformOptionsTest, ReadsTheCommandLinesPlatformOptions)
{
    PlatformOptions o;
    // The parser of the command line asks IsOption first; --seed belongs to someone else and must
    // be refused, although PlatformOptions has a seed field.
    for (const char* flag : {"--ads", "--attribution", "--attribution-delay", "--clock-offset-hours"})
        EXPECT_TRUE(PlatformOptions::IsOption(flag)) << flag;
    EXPECT_FALSE(PlatformOptions::IsOption("--seed"));

    o.TakeOption("--ads", "ads.json");
    o.TakeOption("--attribution", "af.json");
    o.TakeOption("--attribution-delay", "0.25");
    o.TakeOption("--clock-offset-hours", "-22.5");
    EXPECT_EQ(o.adsFile, std::filesystem::path("ads.json"));
    EXPECT_EQ(o.attributionFile, std::filesystem::path("af.json"));
    EXPECT_DOUBLE_EQ(o.attributionDelaySeconds, 0.25);
    EXPECT_DOUBLE_EQ(o.clockOffsetHours, -22.5);

    struct Bad
    {
        const char* flag;
        const char* value;
        const char* message;
    };
    // The whole text must be a number, so "3h" fails although it starts with one, and "nan" fails
    // although it can be parsed as a floating-point value. "1e12" is a number but lies beyond the
    // limit of a century, and a delay of -1 is below its range. An unknown flag is an error too
    // and is not skipped.
    for (const Bad& b : {Bad{"--clock-offset-hours", "two", "--clock-offset-hours: \"two\" is not a number"},
                         Bad{"--clock-offset-hours", "3h", "is not a number"},
                         Bad{"--clock-offset-hours", "", "is not a number"},
                         Bad{"--clock-offset-hours", "nan", "is not a number"},
                         Bad{"--clock-offset-hours", "1e12", "at most a century"},
                         Bad{"--attribution-delay", "-1", "seconds from 0 to 3600"},
                         Bad{"--ads", "", "needs a file"}, Bad{"--size", "1x1", "not a platform option"}})
    {
        SCOPED_TRACE(std::string(b.flag) + " " + b.value);
        // A new object for each row, so that a value stored by one row cannot affect the check of
        // the next.
        PlatformOptions fresh;
        try
        {
            fresh.TakeOption(b.flag, b.value);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
        // A refused value must not be stored: the offset is still its default of 0 after the
        // exception.
        EXPECT_DOUBLE_EQ(fresh.clockOffsetHours, 0.0);
    }
}

} // namespace
