/*
 * Plays short clips on a headless engine and checks when sources start, end and give up their
 * channels. The fixture writes two WAV files, installs the audio system and then loads the files
 * as clips; its tests run once with the mixer on a dummy driver and once without a mixer, and
 * expect the same timing from both. Time moves through StepFrames, at 60 frames to the second, so
 * the end of a sound can be checked to the frame. The last two tests build their own engine, to
 * look at channel priorities and at a source with no audio system installed.
 */
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/debug_log.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/resources/resources.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

namespace
{
using namespace engine;

/// Writes a 16-bit mono WAV of `seconds` (a quiet sine) at `rate` Hz.
void WriteWav(const std::filesystem::path& file, double seconds, int rate = 44100)
{
    // Rounded rather than truncated, so a product a hair under a whole number does not lose a
    // frame. 0.5 s at 44100 Hz gives 22050 frames and 44100 data bytes.
    const auto frames = static_cast<std::uint32_t>(std::lround(seconds * rate));
    const std::uint32_t dataBytes = frames * 2;
    std::ofstream out(file, std::ios::binary);
    // Both helpers write the value's bytes as they lie in memory. WAV fields are little-endian, so
    // the file is valid on a little-endian host.
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of format chunk and 8
    // of data header make 36, plus the samples. The 0.5 s clip stores 44136.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // Size of the format fields that follow, 2 + 2 + 4 + 4 + 2 + 2 bytes; it has to change if a
    // field is added.
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<std::uint32_t>(rate));
    // Bytes per second: one channel of 2 bytes per frame, so 88200 at 44100 Hz. The next two
    // fields repeat this layout as 2 bytes per frame and 16 bits per sample.
    u32(static_cast<std::uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    // The sample goes through a signed type first, because converting a negative floating-point
    // value straight to an unsigned integer is undefined. The peak of 1000 is about 3% of full
    // scale.
    for (std::uint32_t i = 0; i < frames; ++i)
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(1000 * std::sin(i * 0.05))));
}

/// A headless engine with audio on SDL's dummy driver (or, with `silent`, no mixer at all),
/// and clips of 0.5 s and 0.25 s in a resources folder.
class AudioTest : public ::testing::TestWithParam<bool>
{
protected:
    // The files must exist before the clips are loaded, and the audio system is installed before
    // loading because a clip's chunk depends on whether there is a mixer. A failed ASSERT here
    // keeps the test body from running with null clips.
    void SetUp() override
    {
        std::filesystem::create_directories(dir_ / "SFX");
        WriteWav(dir_ / "SFX/half.wav", 0.5);
        // The two files differ in rate, so a mixer with a single output rate has to resample at
        // least one of them.
        WriteWav(dir_ / "SFX/quarter.wav", 0.25, 24000); // 6000 frames: exactly 0.25 s
        Resources::ClearRoots();
        Resources::AddRoot(dir_.Path());
        AudioSettings settings;
        settings.headless = true;
        settings.silent = GetParam();
        audio_ = &AudioSystem::Install(engine_, settings);
        half_ = Resources::Load<AudioClip>("SFX/half");
        quarter_ = Resources::Load<AudioClip>("SFX/quarter");
        ASSERT_NE(half_, nullptr);
        ASSERT_NE(quarter_, nullptr);
    }
    // The roots are static state and would otherwise carry this fixture's folder into the next
    // test.
    void TearDown() override { Resources::ClearRoots(); }

    // The clip is set after the component has joined an active object. Play-on-awake has found no
    // clip by then, so the source stays quiet until the test starts it.
    AudioSource& MakeSource(std::shared_ptr<AudioClip> clip)
    {
        SceneObject& object = SceneObject::Create("speaker");
        AudioSource& source = object.AddComponent<AudioSource>();
        source.SetClip(std::move(clip));
        return source;
    }

    // Members are destroyed in reverse order: the clips are let go first, then the engine, and the
    // folder last. audio_ does not own the system it points to.
    testing_support::TempDir dir_;
    Engine engine_;
    AudioSystem* audio_ = nullptr;
    std::shared_ptr<AudioClip> half_;
    std::shared_ptr<AudioClip> quarter_;
};

// The parameter is the fixture's silent flag. The name generator turns it into a readable suffix,
// as in DummyAndSilent/AudioTest.ClipLengthComesFromTheSamples/Silent.
INSTANTIATE_TEST_SUITE_P(DummyAndSilent, AudioTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Silent" : "Dummy"; });

TEST_P(AudioTest, RunsOnTheDummyDriverOrSilently)
{
    EXPECT_EQ(audio_->Mode(), GetParam() ? AudioMode::Silent : AudioMode::Dummy);
    EXPECT_EQ(AudioSystem::MixerOpen(), !GetParam());
    EXPECT_EQ(half_->Chunk() == nullptr, GetParam());
}

TEST_P(AudioTest, ClipLengthComesFromTheSamples)
{
    // One frame at 44100 Hz lasts about 0.000023 s, so the tolerance allows roughly four frames of
    // rounding.
    EXPECT_NEAR(half_->Length(), 0.5, 1e-4);
    EXPECT_NEAR(quarter_->Length(), 0.25, 1e-4) << "also when resampled to the mixer's rate";
    EXPECT_EQ(half_->Name(), "half");
    EXPECT_EQ(Resources::Load<AudioClip>("SFX/half"), half_) << "shared while held";
    LogCapture log;
    EXPECT_EQ(Resources::Load<AudioClip>("SFX/none"), nullptr);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the load on the next line reads it.
    std::ofstream(dir_ / "SFX/broken.wav") << "RIFF nonsense";
    EXPECT_EQ(Resources::Load<AudioClip>("SFX/broken"), nullptr);
    EXPECT_TRUE(log.Contains("broken"));
}

// The clip lasts 30 frames and counts as ended once its full length is reached: after 29 frames it
// plays, after 30 it does not.
TEST_P(AudioTest, IsPlayingTurnsFalseAtTheClipsEnd)
{
    AudioSource& source = MakeSource(half_);
    source.SetPlayOnAwake(false);
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    engine_.StepFrames(29); // 0.483 s
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 29.0 / 60.0, 1e-4);
    engine_.StepFrames(1); // 0.5 s
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(audio_->ActiveVoiceCount(), 0) << "the channel is free again";

    // Play again restarts from the beginning.
    source.Play();
    // 15 + 29 = 44 frames pass after the first Play, well beyond the clip's 30, so a source still
    // playing shows that the second Play began again from zero.
    engine_.StepFrames(15);
    source.Play();
    engine_.StepFrames(29);
    EXPECT_TRUE(source.IsPlaying());
    engine_.StepFrames(1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_P(AudioTest, DelayedLoopingStoppedAndMutedSources)
{
    struct Case
    {
        const char* what;
        float delay;
        bool loop;
        // Half a second is 30 frames, so a plain clip is last seen playing after 29. A delay of
        // 0.25 s adds 15 frames, which gives 44.
        int framesPlaying; ///< frames after Play with IsPlaying true (-1: for ever)
    };
    for (const Case& c : {Case{"plain", 0.0f, false, 29}, Case{"delayed 0.25 s", 0.25f, false, 44},
                          Case{"looping", 0.0f, true, -1}})
    {
        SCOPED_TRACE(c.what);
        AudioSource& source = MakeSource(half_);
        source.SetLoop(c.loop);
        source.PlayDelayed(c.delay);
        EXPECT_TRUE(source.IsPlaying()) << "playing from the call, delay included";
        // 200 frames are more than six passes of the looping clip, enough to show that it does not
        // stop at a clip end.
        const int frames = c.framesPlaying < 0 ? 200 : c.framesPlaying;
        engine_.StepFrames(frames);
        EXPECT_TRUE(source.IsPlaying());
        engine_.StepFrames(1);
        EXPECT_EQ(source.IsPlaying(), c.framesPlaying < 0);
        source.Stop();
        EXPECT_FALSE(source.IsPlaying());
        Destroy(&source.GetObject());
    }

    AudioSource& muted = MakeSource(half_);
    muted.Play();
    muted.SetMute(true);
    muted.SetVolume(0.3f);
    engine_.StepFrames(10);
    EXPECT_TRUE(muted.IsPlaying()) << "muting silences without stopping";
    EXPECT_FLOAT_EQ(muted.Volume(), 0.3f);
}

TEST_P(AudioTest, OneShotsOverlapAndDoNotCountAsPlaying)
{
    AudioSource& source = MakeSource(nullptr);
    source.PlayOneShot(half_);
    source.PlayOneShot(half_, 0.5f);
    engine_.StepFrames(10);
    // This one starts at frame 10 and lasts 15 frames, so it ends at frame 25; the first two
    // started at frame 0 and end at frame 30. The checks below fall at frames 24, 26 and 30.
    source.PlayOneShot(quarter_);
    EXPECT_EQ(source.VoiceCount(), 3);
    EXPECT_FALSE(source.IsPlaying()) << "only the clip started by Play counts";
    engine_.StepFrames(14); // frame 24: all three at once
    EXPECT_EQ(source.VoiceCount(), 3);
    engine_.StepFrames(2); // the quarter-second one has ended at frame 25
    EXPECT_EQ(source.VoiceCount(), 2);
    engine_.StepFrames(4); // 0.5 s after the first two
    EXPECT_EQ(source.VoiceCount(), 0);

    source.SetClip(half_);
    source.Play();
    source.PlayOneShot(half_);
    source.Stop();
    EXPECT_EQ(source.VoiceCount(), 0) << "Stop ends the one-shots too";
    source.Play(); // without a clip nothing happens, with one the clip plays
    EXPECT_TRUE(source.IsPlaying());
}

TEST_P(AudioTest, DisablingOrDestroyingTheSourceStopsIt)
{
    AudioSource& a = MakeSource(half_);
    AudioSource& b = MakeSource(half_);
    a.Play();
    b.Play();
    b.PlayOneShot(quarter_);
    // One voice for a, two for b: the clip started by Play and its one-shot.
    EXPECT_EQ(audio_->ActiveVoiceCount(), 3);
    a.GetObject().SetActive(false);
    EXPECT_FALSE(a.IsPlaying());
    Destroy(&b.GetObject());
    // Destroy puts off the destroy steps to the end of the frame, so b's voices are counted after
    // a step; deactivating a takes effect inside the call.
    engine_.StepFrames(1);
    EXPECT_EQ(audio_->ActiveVoiceCount(), 0);
}

TEST_P(AudioTest, PlayOnAwakeAndSourcesAddedAtRunTime)
{
    SceneObject& object = SceneObject::Create("late");
    // Deactivated before the component is added, so that enabling waits until the clip is set. On
    // an active object play-on-awake would find no clip, as the extra source below shows.
    object.SetActive(false);
    AudioSource& source = object.AddComponent<AudioSource>();
    source.SetClip(half_);
    object.SetActive(true);
    EXPECT_TRUE(source.IsPlaying()) << "plays when enabled, with a clip";
    AudioSource& extra = object.AddComponent<AudioSource>();
    EXPECT_FALSE(extra.IsPlaying()) << "no clip yet";
    extra.SetClip(quarter_);
    extra.Play();
    // 15 frames are 0.25 s: the whole of the extra source's clip, but half of the first one's.
    engine_.StepFrames(15);
    EXPECT_FALSE(extra.IsPlaying());
    EXPECT_TRUE(source.IsPlaying());
}

TEST_P(AudioTest, PausingTheAppStopsTheClock)
{
    AudioSource& source = MakeSource(half_);
    source.Play();
    engine_.StepFrames(20);
    engine_.SetPaused(true);
    // 100 frames would outlast the clip three times over. The 20 frames before the pause and the 9
    // + 1 after it add up to the clip's 30.
    engine_.StepFrames(100);
    EXPECT_TRUE(source.IsPlaying()) << "paused audio does not run out";
    engine_.SetPaused(false);
    engine_.StepFrames(9);
    EXPECT_TRUE(source.IsPlaying());
    engine_.StepFrames(1);
    EXPECT_FALSE(source.IsPlaying());
}

// A lower number means a more important sound. No frames are stepped here, so no clip runs out and
// a source stops solely because another took its channel.
TEST(AudioChannelsTest, BusyChannelsGoToTheMoreImportantSound)
{
    Engine engine;
    AudioSettings settings;
    settings.headless = true;
    settings.channels = 2;
    AudioSystem& audio = AudioSystem::Install(engine, settings);
    auto clip = AudioClip::Silence(1.0);
    auto source = [&](int priority) -> AudioSource&
    {
        SceneObject& o = SceneObject::Create("s");
        AudioSource& s = o.AddComponent<AudioSource>();
        s.SetClip(clip);
        s.SetPriority(priority);
        return s;
    };
    AudioSource& music = source(0);
    AudioSource& effect = source(128);
    music.Play();
    effect.Play();
    // Both channels are taken by priorities 0 and 128, and 200 ranks below both.
    AudioSource& minor = source(200);
    minor.Play();
    EXPECT_FALSE(minor.IsPlaying()) << "less important than everything playing: dropped";
    EXPECT_TRUE(effect.IsPlaying());
    // 100 outranks 128 but not 0, so the effect has to give way and the music stays.
    AudioSource& urgent = source(100);
    urgent.Play();
    EXPECT_TRUE(urgent.IsPlaying());
    EXPECT_FALSE(effect.IsPlaying()) << "the least important sound gave up its channel";
    EXPECT_TRUE(music.IsPlaying());
    AudioSource& same = source(100);
    same.Play();
    EXPECT_TRUE(same.IsPlaying());
    EXPECT_FALSE(urgent.IsPlaying()) << "an equally important new sound takes the channel";
    EXPECT_TRUE(music.IsPlaying());
    // A priority above the range is clamped to the lowest one instead of being kept as 300.
    EXPECT_EQ(source(300).Priority(), AudioSource::LOWEST_PRIORITY);
    // An engine takes one audio system. The refused second install leaves the first in place, with
    // its two channels.
    EXPECT_THROW(AudioSystem::Install(engine, settings), std::logic_error);
    EXPECT_EQ(audio.ChannelCount(), 2);
}

TEST(AudioSourceWithoutSystemTest, DoesNothingAndWarnsOnce)
{
    Engine engine;
    LogCapture log;
    SceneObject& o = SceneObject::Create("s");
    AudioSource& s = o.AddComponent<AudioSource>();
    s.SetClip(AudioClip::Silence(1.0));
    s.Play();
    // Play and PlayOneShot both find no system to play on, and together they may log one warning
    // at most.
    s.PlayOneShot(AudioClip::Silence(1.0));
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_LE(log.Count(LogChannel::Warning), 1);
}

} // namespace
