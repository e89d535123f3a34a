/** @file
 * The game's sound component under the dummy audio driver, with clips of our own: the stored
 * sound switch, overlapping effects, the extra and music sources, and missing clips.
 */
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/store/prefs.h"
#include "game/audio_mgr.h"
#include "tests/game/game_test_env.h"
#include "tests/ui/test_wav.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using engine::AudioSource;
using engine::Prefs;
using game::AudioMgr;

constexpr float DT = 1.0f / 60.0f;

// Gives each test its own environment, engine and sound files. The two source pointers are set by
// Create() and don't own anything: they're valid only while the scene object lives.
struct AudioMgrTest : ::testing::Test
{
    game_test::GameTestEnv env;
    engine::Engine engine;
    AudioSource* music = nullptr;
    AudioSource* effects = nullptr;

    void SetUp() override
    {
        // Effects last half a second and the theme two seconds; the tests that step time rely on
        // the shorter length.
        for (const char* name : {"click", "win", "shutdown", "hecheng"})
            env.WriteResource(std::string("SFX/") + name + ".wav", testing_support::WavBytes(0.5));
        env.WriteResource("SFX/theme.wav", testing_support::WavBytes(2.0));
        engine::AudioSystem::Install(engine, {.headless = true});
    }

    /// The scene's sound object: music and effects sources set before its creation step.
    AudioMgr& Create()
    {
        engine::SceneObject& obj = engine::SceneObject::Create("AudioMgr");
        // The object stays inactive while its components and fields are filled in. Switching it on
        // at the end starts the creation step, which then finds both sources in place.
        obj.SetActive(false);
        music = &obj.AddComponent<AudioSource>();
        music->SetLoop(true);
        effects = &obj.AddComponent<AudioSource>();
        AudioMgr& mgr = obj.AddComponent<AudioMgr>();
        mgr.bgmSources = music;
        mgr.soundAudioSources = effects;
        mgr.audioSources = {music, effects};
        obj.SetActive(true);
        return mgr;
    }
};

TEST_F(AudioMgrTest, TheStoredSwitchSilencesEffectsEvenOnAnUnmutedSource)
{
    AudioMgr& mgr = Create();
    EXPECT_EQ(AudioMgr::InstanceIfAny(), &mgr);
    // The switch is stored after creation, so the source itself stays unmuted. The effect is
    // silent because playing looks up the stored value each time.
    Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, 0);
    AudioMgr::PlaySoundStatic("click");
    EXPECT_FALSE(effects->Mute());
    EXPECT_EQ(effects->VoiceCount(), 0) << "switched off: nothing plays";

    Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, 1);
    // Storing the value alone changes no source; SetAudio passes the state on to their mute flags.
    AudioMgr::SetAudio(true);
    AudioMgr::NormalButtonClick();
    EXPECT_EQ(effects->VoiceCount(), 1) << "the next click is heard";
}

TEST_F(AudioMgrTest, TheSwitchIsReadAtCreationAnyNonZeroValueMeaningOn)
{
    struct Case
    {
        int stored;
        bool muted;
    };
    for (const Case c : {Case{0, true}, {1, false}, {2, false}, {-1, false}})
    {
        SCOPED_TRACE(c.stored);
        Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, c.stored);
        // The component reads the switch while it is being created, so every stored value needs a
        // new one.
        AudioMgr& mgr = Create();
        EXPECT_EQ(music->Mute(), c.muted);
        EXPECT_EQ(effects->Mute(), c.muted);
        ASSERT_TRUE(mgr.otherSoundAudioSources);
        EXPECT_EQ(mgr.otherSoundAudioSources->Mute(), c.muted) << "the extra source joins the muted ones";
        // Create() lists two sources; the third is the extra one that the component adds itself.
        EXPECT_EQ(mgr.audioSources.size(), 3u);
        // Removes the component at once rather than at a later frame, so that the next round
        // doesn't start with an old instance present.
        engine::DestroyImmediate(&mgr.GetObject());
    }
    Prefs::DeleteKey(AudioMgr::SOUND_STATE_KEY);
    Create();
    EXPECT_FALSE(effects->Mute()) << "no stored switch: sound is on";
}

TEST_F(AudioMgrTest, EffectsOverlapOnTheEffectsSource)
{
    Create();
    AudioMgr::PlaySoundStatic("win");
    AudioMgr::PlaySoundStatic("win");
    EXPECT_EQ(effects->VoiceCount(), 2) << "two starts in one frame play twice";
    // 36 frames of 1/60 s are 0.6 s, just past the clips' 0.5 s.
    engine.StepFrames(36, DT); // the half-second clips end
    EXPECT_EQ(effects->VoiceCount(), 0);
}

TEST_F(AudioMgrTest, AMissingClipIsReportedOnEveryAttemptAndFoundOnceItExists)
{
    AudioMgr& mgr = Create();
    engine::LogCapture log;
    AudioMgr::PlaySoundStatic("fuse");
    AudioMgr::PlaySoundStatic("fuse");
    // Two attempts, two errors: a missing clip is looked for again each time and not silenced
    // after the first report.
    EXPECT_EQ(log.Count(engine::LogChannel::Error), 2);
    EXPECT_TRUE(log.Contains("Resouces目录下不存在音频文件:SFX/fuse"));
    EXPECT_EQ(mgr.soundAudioClipDict.count("fuse"), 0u) << "a miss is not cached";
    EXPECT_EQ(effects->VoiceCount(), 0);

    // Because the miss wasn't remembered, adding the file is enough. The next attempt loads it,
    // stores it in the dictionary and logs nothing new.
    env.WriteResource("SFX/fuse.wav", testing_support::WavBytes(0.5));
    AudioMgr::PlaySoundStatic("fuse");
    EXPECT_EQ(effects->VoiceCount(), 1);
    EXPECT_EQ(mgr.soundAudioClipDict.count("fuse"), 1u);
    EXPECT_EQ(log.Count(engine::LogChannel::Error), 2);
}

TEST_F(AudioMgrTest, TheExtraSourcePlaysOneClipAtATime)
{
    AudioMgr& mgr = Create();
    // Create() never sets this source, so reading it here relies on the component having made it
    // during its creation step.
    AudioSource& other = *mgr.otherSoundAudioSources;
    AudioMgr::PlayOtherSoundStatic("win");
    AudioMgr::PlayOtherSoundStatic("hecheng");
    // Unlike the effects source, where two starts overlap, this one holds a single clip and
    // starting another ends the first.
    EXPECT_EQ(other.VoiceCount(), 1) << "the new clip replaces the current one";
    EXPECT_EQ(other.Clip()->Name(), "hecheng");

    Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, 0);
    AudioMgr::PlayOtherSoundStatic("win");
    EXPECT_EQ(other.Clip()->Name(), "win") << "the stored switch is not consulted";

    // This source has a switch of its own, separate from the stored one. While it is off, a
    // request leaves even the current clip unchanged, so "win" is still there.
    AudioMgr::SetOtherSoundState(false);
    AudioMgr::PlayOtherSoundStatic("click");
    EXPECT_EQ(other.Clip()->Name(), "win") << "switched off by the game";
}

TEST_F(AudioMgrTest, MusicPlaysOnTheMusicSourceWhileTheSwitchIsOn)
{
    Create();
    // A request made while the switch is off is dropped, not postponed: the music starts only
    // because it is asked for again after the switch is on.
    Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, 0);
    AudioMgr::PlayBGMSoundStatic("theme");
    EXPECT_FALSE(music->IsPlaying());
    Prefs::SetInt(AudioMgr::SOUND_STATE_KEY, 1);
    AudioMgr::PlayBGMSoundStatic("theme");
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(music->Clip()->Name(), "theme");
    // Muting covers music and effects together.
    AudioMgr::SetAudio(false);
    EXPECT_TRUE(music->Mute());
    EXPECT_TRUE(effects->Mute());
}

TEST_F(AudioMgrTest, WithoutTheComponentEffectsAreSkipped)
{
    AudioMgr& mgr = Create();
    engine::Destroy(&mgr.GetObject());
    // Destroy takes effect only as frames go by, so one step is needed before the instance is
    // gone.
    engine.StepFrames(1, DT);
    EXPECT_EQ(AudioMgr::InstanceIfAny(), nullptr);
    // The remaining calls have no expectations of their own. The test passes if each static entry
    // point returns normally without an instance, as callers may use them in scenes that have no
    // sound object.
    AudioMgr::PlaySoundStatic("click");
    AudioMgr::PlaySoundStatic(engine::AudioClip::Silence(0.1));
    AudioMgr::PlayOtherSoundStatic("click");
    AudioMgr::PlayBGMSoundStatic("theme");
    AudioMgr::SetAudio(true);
    AudioMgr::CloseButtonClick();
}
} // namespace
