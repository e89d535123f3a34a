/** @file
 * The game's one boot: a start leaves the game running from its options (the data folder
 * with its stored settings, the desktop stand-ins made from the options, the clock offset,
 * the scene), the stop puts everything back, a bad settings file is refused with nothing
 * left open, and the test world is the app's own start.
 */
#include "engine/core/engine.h"
#include "engine/platform/desktop_ad_network.h"
#include "engine/platform/host_application.h"
#include "engine/platform/platform.h"
#include "engine/resources/resources.h"
#include "engine/sched/clock.h"
#include "engine/store/prefs.h"
#include "game/game_boot.h"
#include "game/game_ctrl.h"
#include "game/level_ctrl.h"
#include "tests/game/game_world.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
using engine::Prefs;

/// The seed the simulated ad network of this run draws with (none when it is not the desktop's).
std::optional<std::uint32_t> AdSeed()
{
    const auto* ads = dynamic_cast<const engine::DesktopAdNetwork*>(&engine::Platform::Ads());
    return ads ? std::optional<std::uint32_t>(ads->Seed()) : std::nullopt;
}

TEST(GameBoot, StartsTheGameFromItsOptionsAndStopsItInReverse)
{
    testing_support::TempDir dir;
    const auto roots = engine::Resources::Roots();
    {
        game::BootOptions options;
        options.dataDir = dir.Path();
        options.seed = 1234;
        options.draw = false;
        options.clockOffsetHours = 2.0;
        game::GameBoot boot(options);
        EXPECT_EQ(engine::AppPaths::PersistentDataPath(), dir.Path());
        EXPECT_TRUE(Prefs::IsOpen());
        EXPECT_EQ(engine::Clock::OffsetSeconds(), 7200);
        EXPECT_EQ(AdSeed(), 1234u) << "the platform stand-ins are made from the run's options";
        EXPECT_FALSE(engine::Platform::Host().OpenUrl("https://kelvaro.invalid/privacy.html"))
            << "a headless run opens no link";
        EXPECT_NE(game::GameCtrl::InstanceIfAny(), nullptr) << "the start scene is loaded";
        EXPECT_EQ(engine::Engine::Instance(), &boot.Engine());
        Prefs::SetInt("boot_test", 5);
    }
    EXPECT_EQ(engine::Engine::Instance(), nullptr);
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(engine::Clock::OffsetSeconds(), 0);
    EXPECT_EQ(engine::Resources::Roots(), roots);

    // The next start on the folder is the app started again: what was stored is there.
    game::BootOptions again;
    again.dataDir = dir.Path();
    again.draw = false;
    again.scene.clear();
    game::GameBoot boot(again);
    EXPECT_EQ(Prefs::GetInt("boot_test"), 5);
    EXPECT_EQ(game::GameCtrl::InstanceIfAny(), nullptr) << "no scene was asked for";
}

TEST(GameBoot, ABadSettingsFileIsRefusedWithNothingLeftOpen)
{
    testing_support::TempDir dir;
    const auto adsFile = dir.Path() / "ads.json";
    std::ofstream(adsFile) << "{ not json";
    game::BootOptions options;
    options.dataDir = dir.Path() / "data";
    std::filesystem::create_directories(options.dataDir);
    options.draw = false;
    options.adsFile = adsFile;
    try
    {
        game::GameBoot boot(options);
        ADD_FAILURE() << "a bad ad settings file started the game";
    }
    catch (const game::BootError& e)
    {
        EXPECT_EQ(e.ExitCode(), game::BootError::BAD_SETTINGS) << e.what();
    }
    EXPECT_FALSE(Prefs::IsOpen());
    EXPECT_EQ(engine::Engine::Instance(), nullptr);

    options.adsFile.reset();
    game::GameBoot boot(options);
    EXPECT_TRUE(Prefs::IsOpen());
}

TEST(GameBoot, TheTestWorldIsTheAppsStart)
{
    game_test::WorldOptions options;
    options.seed = 9;
    game_test::TestWorld world(options);
    EXPECT_EQ(AdSeed(), 9u) << "the world installs the desktop stand-ins as the app does";
    EXPECT_FALSE(engine::Platform::Host().OpenUrl("https://kelvaro.invalid/privacy.html"))
        << "a test opens no link on the desktop";
}

} // namespace
