/*
 * Plays clips through the audio system's voices and remembers only their ids. One main voice
 * serves Play and is replaced by each new Play; one-shots get voices of their own and may overlap.
 * Changes of volume, mute and loop are passed on to voices already playing. Disabling or
 * destroying the component stops them all.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/core/debug_log.h"

#include <algorithm>

namespace engine
{

// Copies the settings but not the voice ids, so the copy starts silent and cannot stop or change
// the original's sounds.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other), m_clip(other.m_clip), m_loop(other.m_loop), m_mute(other.m_mute),
      m_volume(other.m_volume), m_priority(other.m_priority), m_playOnAwake(other.m_playOnAwake)
{
    m_frameCalls = false;
}

AudioSystem* AudioSource::System() const
{
    AudioSystem* system = AudioSystem::Instance();
    if (!system)
    {
        // Shared by all sources, so the warning appears once per run. Methods that start no sound
        // ask AudioSystem::Instance directly and stay quiet.
        static bool warned = false;
        if (!warned)
            DebugLog::LogWarning("AudioSource: there is no audio system; sounds are skipped");
        warned = true;
    }
    return system;
}

float AudioSource::EffectiveVolume(float scale) const
{
    // The product is clamped, so a volume of 0.5 with a scale of 3 plays at 1, not 1.5.
    return m_mute ? 0.0f : std::clamp(m_volume * scale, 0.0f, 1.0f);
}

void AudioSource::PruneOneShots() const
{
    AudioSystem* system = AudioSystem::Instance();
    // Finished voices are forgotten lazily, when a one-shot starts or voices are counted. Without
    // a system every entry goes.
    std::erase_if(_oneShots, [system](const OneShot& s) { return !system || !system->IsVoiceActive(s.id); });
}

void AudioSource::SetLoop(bool loop)
{
    m_loop = loop;
    if (AudioSystem* system = AudioSystem::Instance(); system && _main)
        system->SetVoiceLoop(_main, loop);
}

void AudioSource::SetMute(bool mute)
{
    m_mute = mute;
    if (AudioSystem* system = AudioSystem::Instance())
    {
        system->SetVoiceVolume(_main, EffectiveVolume());
        // Each one-shot keeps the scale it started with, so a later volume change preserves their
        // relative loudness.
        for (const OneShot& s : _oneShots)
            system->SetVoiceVolume(s.id, EffectiveVolume(s.scale));
    }
}

void AudioSource::SetVolume(float volume)
{
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    SetMute(m_mute); // reapplies the volume to the voices
}

void AudioSource::SetPriority(int priority)
{
    m_priority = std::clamp(priority, HIGHEST_PRIORITY, LOWEST_PRIORITY);
}

void AudioSource::Play()
{
    PlayDelayed(0.0f);
}

void AudioSource::PlayDelayed(float seconds)
{
    AudioSystem* system = System();
    if (!system)
        return;
    // The old voice is stopped before the clip is checked, so Play without a clip still silences
    // the source.
    system->StopVoice(_main);
    _main = 0;
    if (!m_clip)
        return;
    // A negative delay counts as none.
    _main = system->StartVoice({Handle<AudioSource>(this), m_clip, EffectiveVolume(), m_priority, m_loop,
                                std::max(0.0, static_cast<double>(seconds))});
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale)
{
    AudioSystem* system = System();
    if (!system || !clip)
        return;
    PruneOneShots();
    const float scale = std::max(0.0f, volumeScale);
    const auto id = system->StartVoice(
        {Handle<AudioSource>(this), std::move(clip), EffectiveVolume(scale), m_priority, false, 0.0});
    // A zero id means that no voice was started, so there is nothing to track.
    if (id)
        _oneShots.push_back({id, scale});
}

void AudioSource::Stop()
{
    AudioSystem* system = AudioSystem::Instance();
    if (system)
    {
        system->StopVoice(_main);
        for (const OneShot& s : _oneShots)
            system->StopVoice(s.id);
    }
    // The ids are cleared even when the system is already gone, so no stale id remains.
    _main = 0;
    _oneShots.clear();
}

bool AudioSource::IsPlaying() const
{
    AudioSystem* system = AudioSystem::Instance();
    // The id stays set after a clip ends by itself, so only the system can tell whether it still
    // plays.
    return system && _main && system->IsVoiceActive(_main);
}

double AudioSource::Time() const
{
    AudioSystem* system = AudioSystem::Instance();
    return system && _main ? system->VoiceTime(_main) : 0.0;
}

int AudioSource::VoiceCount() const
{
    PruneOneShots();
    return static_cast<int>(_oneShots.size()) + (IsPlaying() ? 1 : 0);
}

void AudioSource::OnEnable()
{
    // Runs at every enabling, not just the first, so switching the component off and on starts the
    // clip again.
    if (m_playOnAwake && m_clip)
        Play();
}

void AudioSource::OnDisable()
{
    Stop();
}

void AudioSource::OnDestroy()
{
    Stop();
}

} // namespace engine
