/** @file
 * The framework's sound service under the dummy audio driver, with clips of our own and
 * frames driven by hand: rate limits, the pool of ten, mute flags and the music source.
 */
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/resources/resources.h"
#include "foundation/resource_manager.h"
#include "tests/support/test_support.h"
#include "tests/ui/test_wav.h"
#include "ui/audio_manager.h"

#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace foundation;
using namespace ui;

namespace
{
using engine::AudioSource;

constexpr float DT = 1.0f / 60.0f;

// Gives each test its own temporary resource folder and its own engine. The saved roots are copied
// while the fixture is constructed, before SetUp() empties the list. Members are destroyed in
// reverse order after TearDown() has run, so the engine goes before the folder that holds its
// files.
struct AudioManagerTest : ::testing::Test
{
    std::vector<std::filesystem::path> savedRoots = engine::Resources::Roots();
    testing_support::TempDir resources;
    engine::Engine engine;

    void SetUp() override
    {
        // The lengths matter to the tests: a wait of 1.1 s outlasts these one-second effects,
        // while the two-second music is still on after half a second.
        for (const char* name : {"x", "y", "z"})
            Write(std::string("Audio/") + name + ".wav", testing_support::WavBytes(1.0));
        Write("Audio/bgm.wav", testing_support::WavBytes(2.0));
        Write("Audio/jingle.wav", testing_support::WavBytes(2.0));
        // With the temporary folder as the only root, a name resolves to a file written above or
        // to nothing, which the missing-clip test depends on.
        engine::Resources::ClearRoots();
        engine::Resources::AddRoot(resources.Path());
        // Drops whatever an earlier test loaded under the same names from its own folder.
        ResourceManager::Clear();
        engine::AudioSystem::Install(engine, {.headless = true});
        // Real time starts at 0, which the interval check reads as "never played".
        engine.StepFrames(1, DT);
    }
    void TearDown() override
    {
        // The manager is a singleton and would carry its flags and source handles into the next
        // test, past the engine those sources belong to.
        AudioManager::Clear();
        ResourceManager::Clear(); // the clips go before the mixer does
        engine::Resources::ClearRoots();
        for (const auto& root : savedRoots)
            engine::Resources::AddRoot(root);
    }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        const auto file = resources.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything loads it.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    /// Advances real time by about `seconds` in 60 Hz frames.
    void Seconds(double seconds) { engine.StepFrames(static_cast<int>(seconds * 60.0 + 0.5), DT); }
};

// No limit on copies is in play here (the count argument is 0), so a refusal can come only from
// the interval.
TEST_F(AudioManagerTest, AnIntervalLimitRefusesTheSameSoundStartedTooRecently)
{
    AudioManager& audio = AudioManager::Instance();
    AudioSource* first = audio.PlaySound("x", 0.2f, 0, false);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsPlaying());
    Seconds(0.1);
    EXPECT_EQ(audio.PlaySound("x", 0.2f, 0, false), nullptr) << "0.1 s after the first start";
    EXPECT_NE(audio.PlaySound("y", 0.2f, 0, false), nullptr) << "the limit is per sound";
    Seconds(0.2);
    // 6 + 12 frames have passed since the accepted start, about 0.3 s against a limit of 0.2 s.
    EXPECT_NE(audio.PlaySound("x", 0.2f, 0, false), nullptr) << "0.3 s after the first start";
    // No frame is stepped after the previous start, so even the smallest positive interval would
    // refuse this call.
    EXPECT_NE(audio.PlaySound("x", 0.0f, 0, false), nullptr) << "no interval: no limit";
}

// The interval is 0 throughout, which leaves the count as the only reason to refuse. The count is
// compared per call and per name: with two copies of x on, a limit of 2 refuses and a limit of 3
// accepts.
TEST_F(AudioManagerTest, ACountLimitRefusesAnotherCopyWhileThatManyPlay)
{
    AudioManager& audio = AudioManager::Instance();
    ASSERT_NE(audio.PlaySound("x", 0.0f, 2, false), nullptr);
    ASSERT_NE(audio.PlaySound("x", 0.0f, 2, false), nullptr);
    EXPECT_EQ(audio.PlaySound("x", 0.0f, 2, false), nullptr) << "two copies of x are playing";
    EXPECT_NE(audio.PlaySound("y", 0.0f, 2, false), nullptr) << "a different name still plays";
    EXPECT_NE(audio.PlaySound("x", 0.0f, 3, false), nullptr) << "a higher limit lets a third through";
    // Three copies of x are on by now, so the last call passes only if finished copies are no
    // longer counted.
    Seconds(1.1); // the 1-second clips have ended
    EXPECT_NE(audio.PlaySound("x", 0.0f, 2, false), nullptr);
}

// No frame is stepped in this test, so the first ten effects are still playing when the eleventh
// is asked for and no idle source can serve it.
TEST_F(AudioManagerTest, TheEleventhEffectCutsOffTheEarliestStarted)
{
    AudioManager& audio = AudioManager::Instance();
    std::vector<AudioSource*> started;
    for (int i = 0; i < AudioManager::MaxSoundSources; ++i)
    {
        // Even turns play y and odd turns x, so started[0] holds y and started[1] holds x. That is
        // why the front name must read x once started[0] has been taken away for z.
        started.push_back(audio.PlaySound(i % 2 ? "x" : "y"));
        ASSERT_NE(started.back(), nullptr);
    }
    // The set collapses repeated pointers, so a size of ten proves that no source was handed out
    // twice.
    EXPECT_EQ(std::set<AudioSource*>(started.begin(), started.end()).size(), 10u) << "one source each";
    ASSERT_EQ(audio.SoundSources().size(), 10u);

    AudioSource* eleventh = audio.PlaySound("z");
    EXPECT_EQ(eleventh, started.front()) << "the least recently started source is reused";
    EXPECT_TRUE(eleventh->IsPlaying());
    EXPECT_EQ(eleventh->Clip()->Name(), "z");
    EXPECT_EQ(audio.SoundSources().size(), 10u) << "the pool does not grow past ten";
    // The pool is kept in order of starting, which makes its front the next one to cut off. The
    // names form a parallel list and must be moved in the same way.
    EXPECT_EQ(audio.SoundSources().back().Get(), eleventh) << "moved to the end of the pool";
    EXPECT_EQ(audio.SoundNames().back(), "z");
    EXPECT_EQ(audio.SoundSources().front().Get(), started[1]);
    EXPECT_EQ(audio.SoundNames().front(), "x") << "names stay in step with their sources";

    // The twelfth takes the next earliest.
    EXPECT_EQ(audio.PlaySound("z"), started[1]);
    for (const auto& h : audio.SoundSources())
        EXPECT_EQ(&h->GetObject(), engine::SceneObject::FindByPath("/Main")) << "sources live on \"Main\"";
}

TEST_F(AudioManagerTest, AnIdleSourceIsReusedBeforeANewOneIsMade)
{
    AudioManager& audio = AudioManager::Instance();
    AudioSource* a = audio.PlaySound("x");
    AudioSource* b = audio.PlaySound("y");
    ASSERT_NE(a, b);
    Seconds(1.1);
    EXPECT_FALSE(a->IsPlaying());
    // Both sources are idle here. Taking a makes it busy again, so the next call finds b as the
    // only idle one and the pool stays at two.
    EXPECT_EQ(audio.PlaySound("z"), a) << "the first idle source from the front";
    EXPECT_EQ(audio.PlaySound("z"), b);
    EXPECT_EQ(audio.SoundSources().size(), 2u);
}

TEST_F(AudioManagerTest, MutingEffectsStopsThemAndRefusesNewOnes)
{
    AudioManager& audio = AudioManager::Instance();
    AudioSource* a = audio.PlaySound("x");
    ASSERT_TRUE(a->IsPlaying());
    audio.SetSoundMute(true);
    // Checked without stepping a frame: the stop takes effect inside SetSoundMute(). The source
    // itself survives, so the pointer is still good to ask.
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(audio.PlaySound("x"), nullptr);
    audio.SetSoundMute(false);
    EXPECT_NE(audio.PlaySound("x"), nullptr);
}

// The source is returned at once, while its start is still pending. After 15 frames (0.25 s) its
// position is exactly 0; after 30 more it is 0.75 s in, about 0.25 s past the delay, and the bound
// of 0.1 leaves slack.
TEST_F(AudioManagerTest, ADelayedEffectStartsAfterItsDelay)
{
    AudioSource* a = AudioManager::Instance().PlaySoundDelayed("x", 0.5f, 0.0f, 0, false);
    ASSERT_NE(a, nullptr);
    Seconds(0.25);
    EXPECT_EQ(a->Time(), 0.0) << "still waiting";
    Seconds(0.5);
    EXPECT_GT(a->Time(), 0.1);
}

TEST_F(AudioManagerTest, TheSameMusicIsNotRestarted)
{
    AudioManager& audio = AudioManager::Instance();
    audio.PlayBackgroundMusic("bgm", true);
    AudioSource* music = audio.BgmSource();
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(music->Loop());
    EXPECT_EQ(music->Priority(), AudioSource::HIGHEST_PRIORITY);
    EXPECT_FALSE(music->PlayOnAwake());
    Seconds(0.5);
    const double before = music->Time();
    EXPECT_GT(before, 0.3);
    audio.PlayBackgroundMusic("bgm", true);
    // No frame lies between the second request and this check, so a restart would show as a
    // position back near 0, below the 0.3 s or more read before.
    EXPECT_GE(music->Time(), before) << "the clip already on plays on";

    audio.PlayBackgroundMusic("jingle", false);
    EXPECT_EQ(audio.BgmSource(), music) << "one music source";
    EXPECT_EQ(audio.BgmName(), "jingle");
    EXPECT_LT(music->Time(), 0.05) << "another clip starts from its beginning";
    audio.StopBackgroundMusic();
    EXPECT_FALSE(music->IsPlaying());
}

// The mute flag acts in two ways. Music requested while muted gets its source and clip but is not
// started; music already playing is silenced through the source's own mute and keeps running.
TEST_F(AudioManagerTest, MutedMusicWaitsAndStartsWhenUnmuted)
{
    AudioManager& audio = AudioManager::Instance();
    audio.SetBackgroundMusicMute(true);
    audio.PlayBackgroundMusic("bgm", true);
    AudioSource* music = audio.BgmSource();
    ASSERT_NE(music, nullptr);
    EXPECT_FALSE(music->IsPlaying());
    audio.SetBackgroundMusicMute(false);
    // Unmuting alone starts the waiting clip, with no second PlayBackgroundMusic() call, and must
    // also leave the source's own mute off or it would play unheard.
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_FALSE(music->Mute());
    audio.SetBackgroundMusicMute(true);
    EXPECT_TRUE(music->Mute());
    EXPECT_TRUE(music->IsPlaying()) << "muting silences without stopping";
}

TEST_F(AudioManagerTest, ClearDropsTheSingletonButLeavesTheSources)
{
    AudioManager::Instance().PlayBackgroundMusic("bgm", true);
    // Set to the opposite of what is expected later, so that a surviving old instance would be
    // noticed.
    AudioManager::Instance().SetSoundMute(true);
    AudioManager::Clear();
    AudioManager& after = AudioManager::Instance();
    EXPECT_FALSE(after.SoundMute()) << "a new instance with its own flags";
    EXPECT_EQ(after.BgmSource(), nullptr);
    EXPECT_TRUE(after.SoundSources().empty());
    engine::SceneObject* main = engine::SceneObject::FindByPath("/Main");
    ASSERT_NE(main, nullptr);
    // The new instance has made no source yet, so the one found can only be the old music source.
    EXPECT_EQ(main->GetComponents<AudioSource>().size(), 1u) << "the old music source stays on its object";
}

TEST_F(AudioManagerTest, SourcesLostWithTheirObjectAreMadeAgain)
{
    AudioManager& audio = AudioManager::Instance();
    audio.PlayBackgroundMusic("bgm", true);
    audio.PlaySound("x");
    // Takes the music source and the effect source away together, behind the manager's back; its
    // handles must notice that they are gone.
    engine::DestroyImmediate(engine::SceneObject::FindByPath("/Main"));
    engine.StepFrames(1, DT);
    AudioSource* fx = audio.PlaySound("y");
    ASSERT_NE(fx, nullptr);
    // One, not two: the entry of the destroyed source has left the pool instead of taking up a
    // place.
    EXPECT_EQ(audio.SoundSources().size(), 1u);
    // The name is the same as before, so a check on the name alone would treat the music as
    // already on and leave it silent.
    audio.PlayBackgroundMusic("bgm", true);
    ASSERT_NE(audio.BgmSource(), nullptr) << "the same music starts again on a new source";
    EXPECT_TRUE(audio.BgmSource()->IsPlaying());
}

// The loader's exception passes through both entry points unchanged, so a missing clip differs
// from a refused effect, which returns null.
TEST_F(AudioManagerTest, AMissingClipIsTheLoadersNotFoundFailure)
{
    EXPECT_THROW(AudioManager::Instance().PlaySound("nope"), ResourceNotFoundError);
    EXPECT_THROW(AudioManager::Instance().PlayBackgroundMusic("nope", true), ResourceNotFoundError);
}
} // namespace
