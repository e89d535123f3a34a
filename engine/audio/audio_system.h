/** @file
 * `AudioSystem`: the audio device and the mixer's channels, shared by every `AudioSource`.
 *
 * Opening: with a device (windowed runs) SDL2_mixer opens the default audio driver; headless,
 * or when that fails, SDL's "dummy" driver (it consumes sound at the real rate without a
 * device); if even that fails, a silent mode runs the very same logic without a mixer.
 *
 * Voices: each sound a source plays takes one mixer channel. Whether a voice is still playing
 * is decided by this system's own clock of the channel's playing time (real seconds of the
 * frames, stopped while the app is paused), not by asking the mixer, so that it behaves the
 * same with a device, the dummy driver, silent mode and hand-driven test frames: a clip of
 * length L started in a frame has ended once the following frames add up to L. The clock runs
 * in the Poll phase at the start of each frame.
 *
 * When every channel is busy, a new voice takes the channel of the least important voice
 * (the highest priority number, 0 being the most important; the oldest among equals), provided
 * that voice is not more important than the new one; otherwise the new sound is dropped.
 */
#pragma once

#include "engine/core/engine.h"
#include "engine/core/handle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine
{

class AudioClip;
class AudioSource;

struct AudioSettings
{
    /// No device: use the "dummy" driver (or silent mode).
    bool headless = false;
    /// No mixer at all: silent mode from the start (the path taken when no driver opens).
    bool silent = false;
    /// Output rate (Hz) and mixer channels (voices at once).
    int frequency = 44100;
    int channels = 32;
};

enum class AudioMode
{
    Device, ///< a real output device
    Dummy,  ///< SDL's dummy driver: mixed, not heard
    Silent, ///< no mixer at all: the logic runs, nothing is decoded or mixed
};

class AudioSystem : public EngineService
{
public:
    /// Opens audio for `engine` and registers the voice clock (Poll phase, first). Never
    /// fails: falls back to the dummy driver, then to silent mode (logged).
    static AudioSystem& Install(Engine& engine, AudioSettings settings = {});
    /// The running engine's audio system, or nullptr.
    static AudioSystem* Instance();
    /// True while a mixer is open (clips can be decoded).
    static bool MixerOpen();

    explicit AudioSystem(AudioSettings settings);
    ~AudioSystem() override;

    AudioMode Mode() const { return _mode; }
    /// SDL's name of the audio driver ("pulseaudio", "dummy"), or "" in silent mode.
    const std::string& DriverName() const { return _driver; }
    int ChannelCount() const { return static_cast<int>(_voices.size()); }
    /// Voices playing or waiting for their delay.
    int ActiveVoiceCount() const;

    // --- Used by AudioSource ------------------------------------------------------------
    using VoiceId = std::uint64_t;
    struct VoiceRequest
    {
        Handle<AudioSource> owner;
        std::shared_ptr<AudioClip> clip;
        float volume = 1.0f; ///< 0..1, after mute
        int priority = 128;  ///< 0 = most important .. 256
        bool loop = false;
        double delay = 0.0; ///< seconds before it starts
    };
    /// Starts a voice; 0 when it was dropped (no channel for its priority, or no clip).
    VoiceId StartVoice(VoiceRequest request);
    void StopVoice(VoiceId id);
    bool IsVoiceActive(VoiceId id) const;
    void SetVoiceVolume(VoiceId id, float volume);
    void SetVoiceLoop(VoiceId id, bool loop);
    /// Seconds the voice has played (after its delay).
    double VoiceTime(VoiceId id) const;

    /// Advances every voice by `dt` real seconds: delayed voices start, finished ones end
    /// (the Poll-phase system calls this with the frame's real time; tests may call it).
    void Advance(double dt);
    /// Pauses every channel (the app went to the background) or resumes them.
    void SetPaused(bool paused);

private:
    struct Voice
    {
        VoiceId id = 0; ///< 0 = free channel
        Handle<AudioSource> owner;
        std::shared_ptr<AudioClip> clip;
        float volume = 1.0f;
        int priority = 128;
        bool loop = false;
        double delay = 0.0;
        double elapsed = 0.0;
        bool started = false; ///< on the mixer (after its delay)
        std::uint64_t order = 0;
    };

    int PickChannel(int priority);
    void StartOnMixer(int channel, Voice& voice);
    void Free(int channel);
    Voice* Find(VoiceId id);
    const Voice* Find(VoiceId id) const;

    AudioSettings _settings;
    AudioMode _mode = AudioMode::Silent;
    std::string _driver;
    std::vector<Voice> _voices; ///< one per mixer channel
    VoiceId _nextId = 1;
    std::uint64_t _order = 0;
    bool _paused = false;
    bool _subsystemOpen = false;
    Engine* _engine = nullptr;
    int _systemId = 0;
    int _lifecycleId = 0;
};

} // namespace engine
