/** @file
 * `AudioSource`: a component that plays clips.
 *
 * `Play` plays the source's clip from the start (replacing what Play started before), looping
 * when `Loop` is set; `PlayDelayed` does the same after some seconds; `PlayOneShot` plays a
 * clip once more on top of whatever the source plays (one-shots overlap each other and the
 * clip). `Stop` ends everything the source plays. `IsPlaying` is true from `Play` (or
 * `PlayDelayed`) until the clip's end, a `Stop`, or the source being disabled; one-shots do not
 * count. Mute silences the source's voices without stopping them (their time runs on); volume
 * (0..1) and mute apply at once to voices already playing.
 *
 * With `PlayOnAwake` and a clip, the source plays when it becomes enabled. Disabling or
 * destroying the source stops its voices. Without an `AudioSystem` the source does nothing
 * (one warning).
 */
#pragma once

#include "engine/audio/audio_system.h"
#include "engine/core/component.h"

#include <memory>
#include <vector>

namespace engine
{

class AudioClip;

class AudioSource : public Component
{
public:
    static constexpr int HIGHEST_PRIORITY = 0;
    static constexpr int LOWEST_PRIORITY = 256;

    AudioSource() { m_frameCalls = false; }
    /// Copies the settings (clip, loop, mute, volume, priority, play on awake), not the voices.
    AudioSource(const AudioSource& other);

    const std::shared_ptr<AudioClip>& Clip() const { return m_clip; }
    void SetClip(std::shared_ptr<AudioClip> clip) { m_clip = std::move(clip); }
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop);
    bool Mute() const { return m_mute; }
    void SetMute(bool mute);
    /// 0..1.
    float Volume() const { return m_volume; }
    void SetVolume(float volume);
    /// 0 (most important) .. 256; clamped.
    int Priority() const { return m_priority; }
    void SetPriority(int priority);
    bool PlayOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

    void Play();
    /// Plays the clip after `seconds` of real time (at once when 0 or less).
    void PlayDelayed(float seconds);
    /// Plays `clip` once at volume × `volumeScale`, overlapping everything else.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    void Stop();
    bool IsPlaying() const;
    /// Seconds into the clip started by Play (0 when not playing or still delayed).
    double Time() const;
    /// Voices of this source alive now (the clip and one-shots).
    int VoiceCount() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioSystem* System() const;
    float EffectiveVolume(float scale = 1.0f) const;
    void PruneOneShots() const;

    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    bool m_mute = false;
    float m_volume = 1.0f;
    int m_priority = 128;
    bool m_playOnAwake = true;

    struct OneShot
    {
        AudioSystem::VoiceId id;
        float scale;
    };
    AudioSystem::VoiceId _main = 0;
    mutable std::vector<OneShot> _oneShots;
};

} // namespace engine
