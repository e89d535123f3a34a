/** @file
 * Install attribution on the desktop: conversion data from a file, delivered to the named
 * object after the delay; nothing for an organic install; failures as failure messages.
 */
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/platform/desktop_attribution.h"
#include "platform_test_support.h"
#include "tests/support/test_support.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace
{
using namespace engine;
using platform_test::MessageLog;

// The receiver's object name; messages are addressed by this name and not by a pointer.
constexpr const char* CALLBACKS = "AppsFlyerTrackerCallbacks";
constexpr const char* DATA = R"({"media_source":"googleadwords_int","campaign":"C1","is_first_launch":true})";

// Make builds the service, polls it each frame and puts a recording component on the named object.
// Tests then start it, request the data and step frames, reading what the component received.
class AttributionTest : public ::testing::Test
{
protected:
    void Make(AttributionSettings settings)
    {
        sdk = std::make_unique<DesktopAttribution>(std::move(settings));
        engine.AddSystem(FramePhase::Poll, "attribution", [this](float) { sdk->Poll(); });
        receiver = &SceneObject::Create(CALLBACKS).AddComponent<MessageLog>();
        sdk->SetDevKey("dev-key");
        sdk->SetAppId("com.kelvaro.game");
    }
    // Binary mode keeps the bytes as given, since the delivered text is compared with the file's.
    // The stream closes at the end of its statement, so the file is complete when the path is
    // returned.
    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        const auto file = dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Declared first and so destroyed last, after the service that was given a file inside it.
    testing_support::TempDir dir;
    Engine engine;
    std::unique_ptr<DesktopAttribution> sdk;
    MessageLog* receiver = nullptr;
};

TEST_F(AttributionTest, DeliversTheFilesConversionDataAfterTheDelay)
{
    Make({Write("conversion.json", DATA), 1.0});
    sdk->Start("dev-key", CALLBACKS);
    ASSERT_TRUE(sdk->IsStarted());
    sdk->RequestConversionData(CALLBACKS);
    EXPECT_TRUE(receiver->received.empty()) << "never inside the call";

    // 59 frames are about 0.983 s, short of the 1 second delay. Two more make about 1.017 s, which
    // leaves a frame to spare for rounding at the boundary.
    engine.StepFrames(59); // just under a second of real time
    EXPECT_TRUE(receiver->received.empty());
    engine.StepFrames(2);
    ASSERT_EQ(receiver->received.size(), 1u);
    // The first half of an entry is the message name, the second the text sent with it.
    EXPECT_EQ(receiver->received[0].first, Attribution::CONVERSION_DATA_MESSAGE);
    EXPECT_EQ(receiver->received[0].second, DATA) << "the text as the file holds it";

    // A second request after the delivery is ignored; 120 frames would be twice the delay.
    sdk->RequestConversionData(CALLBACKS);
    engine.StepFrames(120);
    EXPECT_EQ(receiver->received.size(), 1u) << "once per run";
}

TEST_F(AttributionTest, AnOrganicInstallGetsNothing)
{
    // Having no file is what makes the install organic; it is not treated as an error.
    Make({std::nullopt, 0.0});
    sdk->Start("dev-key", CALLBACKS);
    sdk->RequestConversionData(CALLBACKS);
    engine.StepFrames(600);
    EXPECT_TRUE(receiver->received.empty());
    // With no delay and 10 seconds of frames nothing came, and nothing is left waiting either.
    EXPECT_EQ(sdk->PendingCount(), 0u);
}

// Does not use the fixture, because every case needs its own engine and service and the fixture
// would keep another engine alive beside them.
TEST(Attribution, UnusableFilesAreAnsweredWithTheFailureMessage)
{
    testing_support::TempDir dir;
    std::ofstream(dir / "bad.json") << "{\"media_source\":";
    std::ofstream(dir / "list.json") << "[1,2]";
    // An object 200 KB long nested 100,000 deep: passed on, it would be copied by recursion.
    std::ofstream(dir / "deep.json") << "{\"af_sub1\":" << std::string(100000, '[')
                                     << std::string(100000, ']') << "}";
    struct Case
    {
        const char* file;
        const char* reason;
    };
    // none.json is never written. bad.json breaks off in the middle, while list.json is valid JSON
    // of the wrong kind; both get the same reason.
    for (const Case& c :
         {Case{"none.json", "cannot read"}, Case{"bad.json", "is not a JSON object"},
          Case{"list.json", "is not a JSON object"}, Case{"deep.json", "is nested deeper than 64 levels"}})
    {
        SCOPED_TRACE(c.file);
        const auto file = dir / c.file;
        // The check can be made on the file alone, before any service exists.
        const auto error = DesktopAttribution::ConversionFileError(file);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.reason), std::string::npos) << *error;

        Engine engine;
        DesktopAttribution sdk({file, 0.0});
        engine.AddSystem(FramePhase::Poll, "attribution", [&sdk](float) { sdk.Poll(); });
        MessageLog& receiver = SceneObject::Create(CALLBACKS).AddComponent<MessageLog>();
        sdk.Start("dev-key", CALLBACKS);
        // Capturing starts before the request, because the reason is logged within that call and
        // not at delivery.
        LogCapture log;
        sdk.RequestConversionData(CALLBACKS);
        EXPECT_TRUE(log.Contains(c.reason));
        engine.StepFrames(2);
        ASSERT_EQ(receiver.received.size(), 1u);
        EXPECT_EQ(receiver.received[0].first, Attribution::CONVERSION_DATA_FAILURE_MESSAGE);
        // The receiver gets the same reason that was logged.
        EXPECT_NE(receiver.received[0].second.find(c.reason), std::string::npos) << "never passed on as data";
    }
}

TEST_F(AttributionTest, DoesNotStartWithoutADeveloperKey)
{
    Make({Write("conversion.json", DATA), 0.0});
    // Make has already set a key, so it has to be emptied here as well as passed empty to Start.
    sdk->SetDevKey("");
    {
        LogCapture log;
        sdk->Start("", CALLBACKS);
        EXPECT_TRUE(log.Contains("no developer key"));
        EXPECT_FALSE(log.Contains("dev-key"));
    }
    EXPECT_FALSE(sdk->IsStarted());
    // A request is answered even though the service never started, so the receiver is told of the
    // failure and does not wait for nothing.
    sdk->RequestConversionData(CALLBACKS);
    engine.StepFrames(2);
    ASSERT_EQ(receiver->received.size(), 1u);
    EXPECT_EQ(receiver->received[0].first, Attribution::CONVERSION_DATA_FAILURE_MESSAGE);
}

TEST_F(AttributionTest, ADeliveryWithoutItsObjectIsDroppedWithAWarning)
{
    Make({Write("conversion.json", DATA), 0.5});
    sdk->Start("dev-key", CALLBACKS);
    sdk->RequestConversionData("NoSuchObject");
    LogCapture log;
    // 40 frames are about 0.67 s, past the delay of 0.5 s. The name is looked up at delivery, so
    // the warning comes in one of these frames.
    engine.StepFrames(40);
    EXPECT_TRUE(log.Contains("no object named \"NoSuchObject\""));
    // The message must not go to the object named at Start in place of the missing one.
    EXPECT_TRUE(receiver->received.empty());
    // The delivery is dropped for good and not kept for another try.
    EXPECT_EQ(sdk->PendingCount(), 0u);
}

TEST_F(AttributionTest, KeepsTheKeyOutOfTheLog)
{
    Make({Write("conversion.json", DATA), 0.0});
    // Debug output is on, so the key must stay out of that as well.
    sdk->SetIsDebug(true);
    LogCapture log;
    sdk->Start("secret-dev-key-123", CALLBACKS);
    sdk->RequestConversionData(CALLBACKS);
    engine.StepFrames(2);
    // Shows that Start did write to the captured log; without this, an empty log would pass the
    // check for the key.
    EXPECT_TRUE(log.Contains("attribution: started"));
    EXPECT_FALSE(log.Contains("secret-dev-key-123"));
}

} // namespace
