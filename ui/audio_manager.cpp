/** @file
 * The framework's music and pooled effects.
 */
#include "ui/audio_manager.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene_object.h"
#include "engine/sched/time.h"
#include "foundation/resource_manager.h"

#include <algorithm>

using namespace foundation;

namespace ui
{

namespace
{
/// The scene's root object "Main", made empty and kept across loads when there is none.
/// (The layer stack's own root object, once the scene has one, is the same object.)
engine::SceneObject& MainObject()
{
    // A "Main" that already exists is reused as it is; only one made here gets marked to be kept
    // across loads.
    if (engine::SceneObject* main = engine::SceneObject::FindByPath("/Main"))
        return *main;
    engine::SceneObject& main = engine::SceneObject::Create("Main");
    engine::KeepAcrossLoads(main);
    return main;
}
} // namespace

AudioManager& AudioManager::Instance()
{
    if (!sInstance)
        sInstance = std::make_unique<AudioManager>();
    return *sInstance;
}

// Only the handles are let go and nothing is stopped here. The mute flags, the music name and the
// start times go with the object, so the next `Instance` starts unmuted and with no interval
// running. A reference kept from an earlier `Instance` is invalid afterwards.
void AudioManager::Clear()
{
    if (!sInstance)
        return;
    sInstance->mSoundSources.clear();
    sInstance->mSoundNames.clear();
    sInstance->mBgmSource.Reset();
    sInstance.reset();
}

// Each call adds one more source to the main object, so the caller must keep a handle to it.
// Looping starts off because the effects never set it; the music sets its own.
engine::AudioSource& AudioManager::CreateSource()
{
    engine::AudioSource& source = MainObject().AddComponent<engine::AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetLoop(false);
    return source;
}

engine::AudioSource* AudioManager::BgmSource() const
{
    return mBgmSource.Get();
}

// Music -------------------------------------------------------------------------------------

void AudioManager::PlayBackgroundMusic(const std::shared_ptr<engine::AudioClip>& audioClip, bool loop)
{
    if (!audioClip)
        return;
    engine::AudioSource* source = mBgmSource.Get();
    // The same music keeps playing; after its source died with its object it starts anew.
    if (source && audioClip->Name() == mBgmName)
        return;
    if (!source)
    {
        source = &CreateSource();
        source->SetPriority(engine::AudioSource::HIGHEST_PRIORITY);
        // `SetBackgroundMusicMute` reaches only a source that exists, so a new one has to take
        // over the flag here.
        source->SetMute(mBgmMute);
        mBgmSource = source;
    }
    source->SetClip(audioClip);
    source->SetLoop(loop);
    mBgmName = audioClip->Name();
    // While muted the clip is only put in place; `SetBackgroundMusicMute` starts it on unmuting.
    if (!mBgmMute)
        source->Play();
}

void AudioManager::PlayBackgroundMusic(const std::string& name, bool loop)
{
    PlayBackgroundMusic(ResourceManager::LoadAudioClip<engine::AudioClip>(name, true), loop);
}

void AudioManager::SetBackgroundMusicMute(bool mute)
{
    if (mute == mBgmMute)
        return;
    mBgmMute = mute;
    if (engine::AudioSource* source = mBgmSource.Get())
    {
        source->SetMute(mute);
        // Music chosen under mute was never started, so unmuting starts it; a source still playing
        // is left to run on.
        if (!source->IsPlaying() && !mute)
            source->Play();
    }
}

void AudioManager::StopBackgroundMusic()
{
    if (engine::AudioSource* source = mBgmSource.Get())
        source->Stop();
}

// Effects -----------------------------------------------------------------------------------

engine::AudioSource* AudioManager::PlaySound(const std::string& name, float intervalLimitSeconds,
                                             int countLimit, bool /*safe*/)
{
    return PlaySoundDelayed(name, 0.0f, intervalLimitSeconds, countLimit, false);
}

void AudioManager::PruneDeadSources()
{
    // Runs from the back, since an erase shifts only later entries, which were already checked.
    // Both vectors lose the same index, because name i must keep belonging to source i.
    for (std::size_t i = mSoundSources.size(); i-- > 0;)
        if (!mSoundSources[i])
        {
            mSoundSources.erase(mSoundSources.begin() + static_cast<std::ptrdiff_t>(i));
            mSoundNames.erase(mSoundNames.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

engine::AudioSource* AudioManager::PlaySoundDelayed(const std::string& name, float delaySeconds,
                                                    float intervalLimitSeconds, int countLimit, bool /*safe*/)
{
    if (mSoundMute)
        return nullptr;
    const double now = engine::Time::RealTime();

    // With a limit of 0.5 and a last start at 10.0, a call at 10.3 is refused and one at 10.6
    // passes.
    if (intervalLimitSeconds > 0.0f)
        if (auto it = mSoundPlayTime.find(name); it != mSoundPlayTime.end())
            if (it->second > 0.0 && now - it->second < intervalLimitSeconds)
                return nullptr;

    // Must come before the loops below, which use the handles without checking them.
    PruneDeadSources();
    if (countLimit > 0)
    {
        // Counting stops at the limit: with a limit of 2 and three copies playing, the loop ends
        // after the second and the call is refused.
        int playing = 0;
        for (std::size_t i = 0; i < mSoundSources.size() && playing < countLimit; ++i)
            if (mSoundNames[i] == name && mSoundSources[i]->IsPlaying())
                ++playing;
        if (playing >= countLimit)
            return nullptr;
    }

    // The first idle source; with none idle, the oldest one once the pool is full.
    std::size_t picked = mSoundSources.size();
    for (std::size_t i = 0; i < mSoundSources.size(); ++i)
        if (!mSoundSources[i]->IsPlaying())
        {
            picked = i;
            break;
        }
    engine::AudioSource* source = nullptr;
    if (picked < mSoundSources.size())
        source = mSoundSources[picked].Get();
    else if (static_cast<int>(mSoundSources.size()) >= MaxSoundSources)
        source = mSoundSources[picked = 0].Get();
    // The reused entry is taken out and added again at the back, which keeps the pool ordered by
    // start. That is why index 0 is the oldest: with ten busy sources, entry 0 is cut off and
    // becomes entry 9.
    if (source)
    {
        mSoundSources.erase(mSoundSources.begin() + static_cast<std::ptrdiff_t>(picked));
        mSoundNames.erase(mSoundNames.begin() + static_cast<std::ptrdiff_t>(picked));
    }
    else
        source = &CreateSource();
    mSoundSources.emplace_back(source);
    mSoundNames.push_back(name);

    auto clip = ResourceManager::LoadAudioClip<engine::AudioClip>(name, true);
    source->SetClip(clip);
    if (!clip)
        return source;
    if (delaySeconds > 0.0f)
        source->PlayDelayed(delaySeconds);
    else
        source->Play();
    // Reached only when the sound was started, so refused calls don't extend the interval. The
    // time is that of the call, without `delaySeconds`.
    mSoundPlayTime[name] = now;
    return source;
}

// Unmuting doesn't bring back the stopped effects. Handles are checked one by one, since dead
// sources are not pruned here.
void AudioManager::SetSoundMute(bool mute)
{
    if (mute == mSoundMute)
        return;
    mSoundMute = mute;
    if (mute)
        for (const auto& h : mSoundSources)
            if (engine::AudioSource* source = h.Get())
                source->Stop();
}

} // namespace ui
