/** @file
 * `AudioMgr`: the game's sound component. Plays the game's effects by name from the
 * resources folder "SFX/", holds the music source, and obeys the stored sound switch
 * "Sound_State" (any non-zero value = on; 1 when absent), which the settings panel toggles.
 *
 * Every screen and gameplay effect plays through the static operations, which act on the
 * live component and do nothing without one.
 */
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine
{
class AudioClip;
class AudioSource;
} // namespace engine

namespace game
{

class AudioMgr : public engine::Component
{
public:
    /// Stored-settings key of the sound switch (int; 0 = off).
    static constexpr const char* SOUND_STATE_KEY = "Sound_State";
    /// Folder of the game's effects in the resources folder.
    static constexpr const char* SFX_DIR = "SFX/";

    /// The live component, or none.
    static inline engine::Handle<AudioMgr> instance;
    /// The running scene's `AudioMgr` (the one other code reaches it through); throws
    /// std::logic_error when the scene has none.
    static AudioMgr& Instance()
    {
        if (AudioMgr* found = instance.Get())
            return *found;
        throw std::logic_error("AudioMgr: the running scene has none");
    }
    /// The running scene's `AudioMgr`, or nullptr when the scene has none.
    static AudioMgr* InstanceIfAny() { return instance.Get(); }
    // `otherSoundState` (whether the extra source may play) lives in the game session.

    AudioMgr() { m_frameCalls = false; }

    // Set in the scene.
    /// Every source the sound switch mutes (the extra source joins at creation).
    std::vector<engine::Handle<engine::AudioSource>> audioSources;
    /// The music source.
    engine::Handle<engine::AudioSource> bgmSources;
    /// The effects source: effects overlap on it as one-shots.
    engine::Handle<engine::AudioSource> soundAudioSources;
    /// Added at creation: one clip at a time, a new clip replaces the current one.
    engine::Handle<engine::AudioSource> otherSoundAudioSources;
    /// Clips loaded so far, by name.
    std::map<std::string, std::shared_ptr<engine::AudioClip>> soundAudioClipDict;

    static void PlaySoundStatic(const std::string& soundFileName);
    static void PlaySoundStatic(const std::shared_ptr<engine::AudioClip>& clip);
    static void PlayOtherSoundStatic(const std::string& soundFileName);
    static void PlayBGMSoundStatic(const std::string& soundFileName);
    static void SetAudio(bool bOpen);
    /// Sets the running game's `otherSoundState` (no instance needed).
    static void SetOtherSoundState(bool bState);
    static void NormalButtonClick() { PlaySoundStatic("click"); }
    static void CloseButtonClick() { PlaySoundStatic("shutdown"); }

    /// Plays the effect `name` (loaded once, then cached) as a one-shot on the effects source.
    void PlaySound(const std::string& name);
    /// Plays `clip` as a one-shot on the effects source while the sound switch is on.
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);
    /// Puts the effect `name` on the extra source and plays it (the switch is not consulted;
    /// the source follows the mute of `SetAudioState`).
    void PlayOtherSound(const std::string& name);
    /// Puts the clip `name` on the music source and plays it while the sound switch is on.
    void PlayBGMSound(const std::string& name);
    /// Mutes (or unmutes) every source of `audioSources` and the music source.
    void SetAudioState(bool open);
    /// The clip "SFX/" + name, or none (with an error line) when there is none.
    std::shared_ptr<engine::AudioClip> LoadAudioClip(const std::string& name);

    void RemapReferences(engine::ReferenceMap& map) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    /// The cached clip of `name`, loading it on a miss (a missing clip is not cached).
    std::shared_ptr<engine::AudioClip> CachedClip(const std::string& name);
    static bool SoundOn();
};

} // namespace game
