/** @file
 * The game's effects, music source and sound switch.
 */
#include "game/audio_mgr.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/debug_log.h"
#include "engine/core/scene_object.h"
#include "engine/resources/resources.h"
#include "engine/store/prefs.h"
#include "foundation/log.h"
#include "game/game_session.h"

using namespace foundation;

namespace game
{

void AudioMgr::Awake()
{
    soundAudioClipDict.clear();
    instance = this;
    engine::AudioSource& other = AddComponent<engine::AudioSource>();
    otherSoundAudioSources = other;
    audioSources.push_back(otherSoundAudioSources);
    // Works through `instance` on the sources listed in `audioSources`, so it has to come after
    // both are set. Any earlier, the new source would miss the stored mute state.
    SetAudio(SoundOn());
}

void AudioMgr::OnDestroy()
{
    // A newer component may have taken `instance` over in its own `Awake`; clearing it
    // unconditionally would cut the static operations off from that one.
    if (instance.Get() == this)
        instance.Reset();
}

bool AudioMgr::SoundOn()
{
    return engine::Prefs::GetInt(SOUND_STATE_KEY, 1) != 0;
}

// Static entry points -------------------------------------------------------------------------

void AudioMgr::PlaySoundStatic(const std::string& soundFileName)
{
    if (AudioMgr* mgr = instance.Get())
        mgr->PlaySound(soundFileName);
    else
        Log::printc("no sound");
}

void AudioMgr::PlaySoundStatic(const std::shared_ptr<engine::AudioClip>& clip)
{
    if (AudioMgr* mgr = instance.Get())
        mgr->PlaySound(clip);
}

void AudioMgr::PlayOtherSoundStatic(const std::string& soundFileName)
{
    if (AudioMgr* mgr = instance.Get())
        mgr->PlayOtherSound(soundFileName);
}

void AudioMgr::PlayBGMSoundStatic(const std::string& soundFileName)
{
    if (AudioMgr* mgr = instance.Get())
        mgr->PlayBGMSound(soundFileName);
}

void AudioMgr::SetOtherSoundState(bool bState)
{
    GameSession::Require("AudioMgr").otherSoundState = bState;
}

void AudioMgr::SetAudio(bool bOpen)
{
    // Changes the mute only and stores nothing, so `SoundOn` goes on answering from the stored
    // setting.
    if (AudioMgr* mgr = instance.Get())
        mgr->SetAudioState(bOpen);
}

// Instance operations -----------------------------------------------------------------------

std::shared_ptr<engine::AudioClip> AudioMgr::LoadAudioClip(const std::string& name)
{
    const std::string path = SFX_DIR + name;
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    if (!clip)
        engine::DebugLog::LogError("Resouces目录下不存在音频文件:" + path);
    return clip;
}

std::shared_ptr<engine::AudioClip> AudioMgr::CachedClip(const std::string& name)
{
    if (auto it = soundAudioClipDict.find(name); it != soundAudioClipDict.end())
        return it->second;
    auto clip = LoadAudioClip(name);
    // The key is the bare name, without the folder. A failed load is left out, so each later
    // request for that name tries again and logs the error again.
    if (clip)
        soundAudioClipDict.emplace(name, clip);
    return clip;
}

void AudioMgr::PlaySound(const std::string& name)
{
    // The clip is loaded and cached even with the sound off, because the switch is tested in the
    // overload that takes a clip.
    if (auto clip = CachedClip(name))
        PlaySound(clip);
}

void AudioMgr::PlaySound(const std::shared_ptr<engine::AudioClip>& clip)
{
    if (!clip || !SoundOn())
        return;
    if (engine::AudioSource* source = soundAudioSources.Get())
        source->PlayOneShot(clip);
}

void AudioMgr::PlayOtherSound(const std::string& name)
{
    // With the sound switch off the clip still starts, muted, so unmuting midway lets the rest be
    // heard.
    if (!GameSession::Require("AudioMgr").otherSoundState)
        return;
    auto clip = CachedClip(name);
    if (!clip)
        return;
    if (engine::AudioSource* source = otherSoundAudioSources.Get())
    {
        source->SetClip(clip);
        source->Play();
    }
}

void AudioMgr::PlayBGMSound(const std::string& name)
{
    auto clip = CachedClip(name);
    // A request made with the sound off is not remembered: switching it on later only unmutes, so
    // the music has to be requested again.
    if (!clip || !SoundOn())
        return;
    if (engine::AudioSource* source = bgmSources.Get())
    {
        source->SetClip(clip);
        source->Play();
    }
}

void AudioMgr::SetAudioState(bool open)
{
    // The effects source is reached only when it is listed in `audioSources`; otherwise one-shots
    // already playing on it run on, since `PlaySound` holds back new ones only.
    for (const auto& h : audioSources)
        if (engine::AudioSource* source = h.Get())
            source->SetMute(!open);
    if (engine::AudioSource* music = bgmSources.Get())
        music->SetMute(!open);
}

void AudioMgr::RemapReferences(engine::ReferenceMap& map)
{
    // Taken by reference so that the map works on the stored handles, not on copies.
    for (auto& h : audioSources)
        map.Remap(h);
    map.Remap(bgmSources);
    map.Remap(soundAudioSources);
    map.Remap(otherSoundAudioSources);
}

} // namespace game
