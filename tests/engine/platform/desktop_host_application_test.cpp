/** @file
 * The desktop host application: links and mails (checked, then handed to the opener), the
 * clipboard with and without a video subsystem, toasts, messages to named objects, and the
 * device facts read from the machine.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_host_application.h"
#include "engine/platform/object_messages.h"
#include "engine/sched/time.h"
#include "platform_test_support.h"
#include "tests/support/test_support.h"

#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace engine;
using platform_test::MessageLog;
namespace fs = std::filesystem;

// Gives each test a host whose folders lie in a temporary directory and whose link opener records
// instead of opening. The host is declared last, so it is destroyed first, while the opener's
// captured state (opened, openerWorks) still exists.
class HostTest : public ::testing::Test
{
protected:
    HostTest()
    {
        HostSettings settings;
        settings.dataDir = dir / "data";
        settings.galleryDir = dir / "Pictures";
        // Records the link before returning openerWorks, so a test can tell a link that was
        // refused earlier (nothing recorded) from one that was handed over but did not open.
        settings.urlOpener = [this](const std::string& url)
        {
            opened.push_back(url);
            return openerWorks;
        };
        host = std::make_unique<DesktopHostApplication>(std::move(settings));
        // Polls the host once in each engine frame. Toast expiry and message delivery in these
        // tests both depend on this, which is why StepFrames drives them.
        engine.AddSystem(FramePhase::Poll, "host", [this](float) { host->Poll(); });
    }

    testing_support::TempDir dir;
    Engine engine;
    std::vector<std::string> opened;
    bool openerWorks = true;
    std::unique_ptr<DesktopHostApplication> host;
};

TEST(HostLinks, OnlyWebAndMailLinksWithoutSpacesAreOpenable)
{
    struct Case
    {
        const char* url;
        bool openable;
    };
    for (const Case& c : {
             Case{"https://example.org/privacy", true},
             Case{"HTTP://example.org", true},
             Case{"mailto:help@example.org?subject=Hi", true},
             Case{"file:///etc/passwd", false},
             Case{"javascript:alert(1)", false},
             Case{"market://details?id=x", false},
             Case{"https:example.org", false},
             Case{"https://example.org/a b", false},
             Case{"https://example.org/\n--help", false},
             Case{"-https://example.org", false},
             Case{"mailto:", false},
             Case{"", false},
         })
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DesktopHostApplication::IsOpenableUrl(c.url), c.openable);
    }
}

TEST_F(HostTest, OpensCheckedLinksAndReportsWhatHappened)
{
    EXPECT_TRUE(host->OpenUrl("https://example.org/terms"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/terms"}));

    // Starts after the successful open, so the single error counted below belongs to the refused
    // link.
    LogCapture log;
    EXPECT_FALSE(host->OpenUrl("file:///home"));
    EXPECT_EQ(log.Count(LogChannel::Error), 1);
    EXPECT_EQ(opened.size(), 1u) << "a refused link never reaches the opener";

    openerWorks = false;
    EXPECT_FALSE(host->OpenUrl("https://example.org")) << "a link nothing opened is no success";
}

TEST(HostLinks, HeadlessRunsOpenNoLinks)
{
    int calls = 0;
    HostSettings settings;
    settings.openLinks = false;
    // The opener would report success if it were called, so the false result below must come from
    // openLinks being off.
    settings.urlOpener = [&calls](const std::string&) { return ++calls > 0; };
    DesktopHostApplication host(std::move(settings));
    LogCapture log;
    EXPECT_FALSE(host.OpenUrl("https://example.org"));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.Contains("link not opened"));
}

TEST_F(HostTest, MailOpensAMailtoLinkWithEveryFieldEncoded)
{
    EXPECT_TRUE(host->SendMail("help@example.org", "Hi & bye", "line 1\nline=2?"));
    ASSERT_EQ(opened.size(), 1u);
    // Inside a field a space becomes %20, & becomes %26, the line break %0A, = becomes %3D and ?
    // becomes %3F. The ?, = and & that separate the fields stay as they are, so a mail program can
    // still split them.
    EXPECT_EQ(opened[0], "mailto:help@example.org?subject=Hi%20%26%20bye&body=line%201%0Aline%3D2%3F");

    // An address cannot smuggle in fields of its own: all but its last "@" is encoded.
    EXPECT_EQ(DesktopHostApplication::MailtoUrl("a@b.org?bcc=x@y.org", "", ""),
              "mailto:a%40b.org%3Fbcc%3Dx@y.org?subject=&body=");
    // An empty address is turned down before the opener is called, so the count stays at the one
    // mail sent above.
    EXPECT_FALSE(host->SendMail("", "s", "b"));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HostTest, ClipboardWithoutAVideoSubsystemKeepsTheTextAndSaysSo)
{
    // SDL's subsystems are shared by the whole process, so one left running elsewhere would take
    // this test down the other clipboard path.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        GTEST_SKIP() << "a video subsystem is up";
    LogCapture log;
    // False means that the text did not reach a system clipboard; the host still keeps its own
    // copy, which is what ClipboardText returns below.
    EXPECT_FALSE(host->SetClipboardText("invite code 42"));
    EXPECT_TRUE(log.Contains("no clipboard"));
    EXPECT_EQ(host->ClipboardText(), "invite code 42");
}

TEST_F(HostTest, ClipboardGoesThroughSdlWhenVideoIsUp)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        GTEST_SKIP() << "no video driver: " << SDL_GetError();
    // Both results are taken while video is still up, because SDL's clipboard needs it; they are
    // checked after the subsystem is closed.
    const bool stored = host->SetClipboardText("copied text");
    const std::string back = host->ClipboardText();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_TRUE(stored);
    EXPECT_EQ(back, "copied text");
}

TEST_F(HostTest, ToastsStayForTheirRealSeconds)
{
    // With no duration given, a toast lasts two seconds. At 60 frames a second it is still there
    // after 119 frames (1.98 s) and gone after 121 (2.02 s).
    host->ShowToast("Copied!");
    host->ShowToast("Long one", 3.5);
    ASSERT_EQ(host->Toasts().size(), 2u);
    engine.StepFrames(119);
    EXPECT_EQ(host->Toasts().size(), 2u);
    engine.StepFrames(2);
    ASSERT_EQ(host->Toasts().size(), 1u);
    EXPECT_EQ(host->Toasts()[0].text, "Long one");
    // 119 + 2 + 90 = 211 frames, about 3.52 s, which is just past the 3.5 s asked for.
    engine.StepFrames(90);
    EXPECT_TRUE(host->Toasts().empty());
}

TEST_F(HostTest, MessagesReachTheNamedObjectOnALaterFrame)
{
    SceneObject& sdk = SceneObject::Create("GameSdkManager");
    auto& log = sdk.AddComponent<MessageLog>();
    // Sending only queues the message. The handler runs in the Poll phase of the next frame, so a
    // caller must not expect an effect right after the call.
    host->SendMessageToObject("GameSdkManager", "OnGoogleAdId", "abc");
    EXPECT_TRUE(log.received.empty());
    engine.StepFrames(1);
    ASSERT_EQ(log.received.size(), 1u);
    EXPECT_EQ(log.received[0], (std::pair<std::string, std::string>{"OnGoogleAdId", "abc"}));

    LogCapture capture;
    // Neither an unknown object nor an unknown handler causes a retry: each is logged at delivery
    // and the message leaves the queue.
    host->SendMessageToObject("Nobody", "OnGoogleAdId", "x");
    host->SendMessageToObject("GameSdkManager", "NoSuchHandler", "x");
    engine.StepFrames(1);
    EXPECT_TRUE(capture.Contains("no object named \"Nobody\""));
    EXPECT_TRUE(capture.Contains("has no handler"));
    EXPECT_EQ(host->PendingMessageCount(), 0u);
}

TEST_F(HostTest, MessagesOfAnEngineThatWentAwayAreDropped)
{
    // Moves the frame count to 10 before the message is queued, so that after the reset the
    // message carries a later frame than the current one.
    engine.StepFrames(10);
    host->SendMessageToObject("GameSdkManager", "OnGoogleAdId", "old");
    // A new engine starts its frames from zero; the old message must not wait for frame 10.
    Time::Reset();
    SceneObject::Create("GameSdkManager").AddComponent<MessageLog>();
    host->Poll();
    EXPECT_EQ(host->PendingMessageCount(), 0u);
}

TEST_F(HostTest, WhatADesktopCannotDoIsRecorded)
{
    // Neither call hands back a result that could be checked here, so the log is what shows that
    // the request was received.
    LogCapture log;
    host->Vibrate(250);
    host->OpenStorePage();
    EXPECT_TRUE(log.Contains("vibration of 250 ms"));
    EXPECT_TRUE(log.Contains("store page not opened"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(HostTest, DeviceFactsComeFromTheMachine)
{
    const DeviceInfo& d = host->Device();
    EXPECT_EQ(d.osName, "Linux");
    EXPECT_FALSE(d.osVersion.empty());
    EXPECT_FALSE(d.model.empty());
    EXPECT_FALSE(d.rom.empty());
    EXPECT_TRUE(InstallId::IsWellFormed(d.uniqueId));
    // 1080 by 1920 is the size reported while no display is installed and SetScreenSize has not
    // been called.
    EXPECT_EQ(d.screenWidth, 1080);
    EXPECT_EQ(d.screenHeight, 1920);
    EXPECT_EQ(host->InternalStorage(), (dir / "data").string());

    host->SetScreenSize(720, 1280);
    EXPECT_EQ(host->Device().screenWidth, 720);
}

TEST(InstallIdTest, IsMadeOnceAndKeptInTheDataFolder)
{
    testing_support::TempDir dir;
    const std::string first = InstallId::LoadOrCreate(dir.Path());
    EXPECT_TRUE(InstallId::IsWellFormed(first));
    // The second call has to read the stored file, since a newly made id would differ.
    EXPECT_EQ(InstallId::LoadOrCreate(dir.Path()), first) << "stable across runs";
    EXPECT_FALSE(fs::exists(dir / "install_id.tmp"));

    // A damaged file is replaced by a new id (and says so).
    std::ofstream(dir / InstallId::FILE_NAME, std::ios::trunc) << "not-an-id";
    LogCapture log;
    const std::string second = InstallId::LoadOrCreate(dir.Path());
    EXPECT_TRUE(log.Contains("holds no id"));
    EXPECT_TRUE(InstallId::IsWellFormed(second));
    EXPECT_NE(second, first);
    // Shows that the replacement was also written to the file, not just returned.
    EXPECT_EQ(InstallId::LoadOrCreate(dir.Path()), second);
}

// A file without a line end (here a link to /dev/zero) is read for its first few KiB only,
// holds no id, and is replaced.
TEST(InstallIdTest, AFileWithoutAnEndIsNotReadWhole)
{
    testing_support::TempDir dir;
    fs::create_symlink("/dev/zero", dir / InstallId::FILE_NAME);
    LogCapture log;
    const std::string id = InstallId::LoadOrCreate(dir.Path());
    EXPECT_TRUE(InstallId::IsWellFormed(id));
    // The message is about the link itself, not about what it points to.
    EXPECT_TRUE(log.Contains("install_id: is a symbolic link; a new one is made"));
    EXPECT_EQ(InstallId::LoadOrCreate(dir.Path()), id) << "the link was replaced by the id's file";
}

TEST(InstallIdTest, AnUnwritableFolderGivesAnIdForThisRunAndAnError)
{
    testing_support::TempDir dir;
    std::ofstream(dir / "file") << "x"; // a file where the folder should be
    LogCapture log;
    // A regular file cannot have a folder beneath it, so this fails even for a user whom
    // permission bits would not stop.
    const std::string id = InstallId::LoadOrCreate(dir / "file" / "data");
    EXPECT_TRUE(InstallId::IsWellFormed(id));
    EXPECT_TRUE(log.Contains("lasts for this run only"));
}

TEST(LocalePartsTest, ReadsLanguageAndCountryFromTheLocaleName)
{
    struct Case
    {
        const char* name;
        const char* language;
        const char* country;
    };
    // The encoding after the dot and the modifier after @ are dropped, and a hyphen works like an
    // underscore, so zh-cn gives zh and CN. C, POSIX, an empty name and a malformed one fall back
    // to en with no country.
    for (const Case& c : {Case{"pt_BR.UTF-8", "pt", "BR"}, Case{"th_TH", "th", "TH"}, Case{"de", "de", ""},
                          Case{"en_US@euro", "en", "US"}, Case{"C.UTF-8", "en", ""}, Case{"POSIX", "en", ""},
                          Case{"", "en", ""}, Case{"zh-cn", "zh", "CN"}, Case{"../../x", "en", ""}})
    {
        SCOPED_TRACE(c.name);
        const LocaleParts parts = LocaleParts::FromName(c.name);
        EXPECT_EQ(parts.language, c.language);
        EXPECT_EQ(parts.country, c.country);
    }
}

} // namespace

namespace
{
TEST(ObjectMessagesTest, WaitWhileNoEngineRuns)
{
    engine::ObjectMessages messages;
    // Clears the time state that engines of earlier tests may have left, so that no engine counts
    // as running.
    engine::Time::Reset();
    messages.Post("GameSdkManager", "OnGoogleAdId", "early");
    EXPECT_EQ(messages.Deliver(), 0);
    EXPECT_EQ(messages.PendingCount(), 1u) << "kept for the engine to come";

    engine::Engine engine;
    auto& log = engine::SceneObject::Create("GameSdkManager").AddComponent<platform_test::MessageLog>();
    // The lambda holds messages by reference; that works because messages is declared before the
    // engine and so outlives it.
    engine.AddSystem(engine::FramePhase::Poll, "messages", [&messages](float) { messages.Deliver(); });
    engine.StepFrames(1);
    ASSERT_EQ(log.received.size(), 1u);
    EXPECT_EQ(log.received[0].second, "early");
}
} // namespace
