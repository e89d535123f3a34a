/** @file
 * `AudioManager`: the framework's sound service, a singleton created on first use. It plays
 * background music on one source and short effects ("Audio/" + name) on a pool of up to
 * `MaxSoundSources` sources, with per-sound rate limits (a shortest interval between two
 * starts, a largest number playing at once) and separate mute flags for music and effects.
 *
 * Its sources live on the scene's root object "Main" (made and kept across loads when the
 * scene has none); a source that died with its object is dropped and made anew when needed.
 */
#pragma once

#include "engine/core/handle.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine
{
class AudioClip;
class AudioSource;
} // namespace engine

namespace ui
{

class AudioManager
{
public:
    /// Largest number of pooled effect sources; past it the oldest effect is cut off.
    static constexpr int MaxSoundSources = 10;

    /// The singleton, created on first use.
    static AudioManager& Instance();
    /// Drops the singleton (the game-scene controller's destruction); the next `Instance`
    /// makes a new one. The sources themselves stay on their object.
    static void Clear();

    AudioManager() = default;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    /// Puts `audioClip` on the music source and plays it, unless it is the music already on.
    void PlayBackgroundMusic(const std::shared_ptr<engine::AudioClip>& audioClip, bool loop);
    /// The same with the clip "Audio/" + name (a missing clip throws ResourceNotFoundError).
    void PlayBackgroundMusic(const std::string& name, bool loop);
    void SetBackgroundMusicMute(bool mute);
    void StopBackgroundMusic();

    /// `PlaySoundDelayed` without a delay.
    engine::AudioSource* PlaySound(const std::string& name, float intervalLimitSeconds = 0.0f,
                                   int countLimit = 0, bool safe = false);
    /// Plays the effect "Audio/" + name on a pooled source after `delaySeconds` (real time).
    /// Refused (none) while effects are muted, when the same sound started less than
    /// `intervalLimitSeconds` ago (real time; 0 = no limit), or when `countLimit` copies of it
    /// are playing (0 = no limit). Answers the source used. `safe` has no effect.
    engine::AudioSource* PlaySoundDelayed(const std::string& name, float delaySeconds,
                                          float intervalLimitSeconds, int countLimit, bool safe = false);
    /// Muting stops every pooled effect.
    void SetSoundMute(bool mute);

    bool BgmMute() const { return mBgmMute; }
    bool SoundMute() const { return mSoundMute; }
    const std::string& BgmName() const { return mBgmName; }
    /// The music source, or none before music first played.
    engine::AudioSource* BgmSource() const;
    /// The pooled effect sources, least recently started first.
    const std::vector<engine::Handle<engine::AudioSource>>& SoundSources() const { return mSoundSources; }
    /// The sound each pooled source was last started with, in the pool's order.
    const std::vector<std::string>& SoundNames() const { return mSoundNames; }

private:
    /// Drops pool entries whose source died with its object.
    void PruneDeadSources();
    static engine::AudioSource& CreateSource();

    static inline std::unique_ptr<AudioManager> sInstance;

    engine::Handle<engine::AudioSource> mBgmSource;
    std::string mBgmName;
    bool mBgmMute = false;
    std::vector<engine::Handle<engine::AudioSource>> mSoundSources;
    std::vector<std::string> mSoundNames;
    /// Real time (seconds since start-up) of each sound's last start.
    std::map<std::string, double> mSoundPlayTime;
    bool mSoundMute = false;
};

} // namespace ui
