/*
 * Keeps a table of voices, one slot per mixer channel, and decides from its own clock when each
 * one starts and ends. Install creates the service and hooks Advance and SetPaused to the engine;
 * the constructor opens a driver, or settles for silent mode, and sizes the table. StartVoice
 * takes a slot through PickChannel, and a delayed voice waits there until Advance passes it to
 * StartOnMixer. Free clears a slot, whether its voice ends, is stopped, loses its owner or gives
 * way to another. Callers hold only ids.
 */
#include "engine/audio/audio_system.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/debug_log.h"
#include "engine/sched/time.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace engine
{
namespace
{
/// A voice counts as finished this close to its clip's end (seconds), so that frames adding
/// up to the length in floating point end it.
constexpr double END_TOLERANCE = 1e-6;
/// Mixer chunk with a real device (sample frames): 1024 at 44.1 kHz is 23 ms of latency.
constexpr int DEVICE_CHUNK = 1024;
/// The dummy driver's thread mixes a chunk, sleeps the chunk's length in whole milliseconds,
/// and, when the mixer is closed, sleeps two more chunk lengths "for the audio to drain"
/// before it ends: with 1024 frames every headless quit waited 46 to 69 ms for it. A chunk
/// of 2 ms (89 frames at 44.1 kHz; rounded up so that the whole-millisecond sleep is 2 ms and
/// sound is still consumed at about the real rate) makes closing take about 5 ms, for ~500
/// wake-ups a second of a thread that mixes nothing anyone hears.
constexpr int DUMMY_CHUNK_MS = 2;
// Process-wide because SDL_mixer keeps one global device; the constructor refuses to run while it
// is set. Silent mode leaves it false.
bool g_mixerOpen = false;

// Needs the SDL audio subsystem started, since the driver name is null before that. The 999 rounds
// up: 44100 * 2 + 999 = 89199, which gives 89 frames, while 48000 gives exactly 96.
int ChunkFrames(int frequency)
{
    const char* driver = SDL_GetCurrentAudioDriver();
    if (!driver || std::string_view(driver) != "dummy")
        return DEVICE_CHUNK;
    return (frequency * DUMMY_CHUNK_MS + 999) / 1000;
}

int MixVolume(float volume)
{
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
} // namespace

AudioSystem& AudioSystem::Install(Engine& engine, AudioSettings settings)
{
    if (engine.GetService<AudioSystem>())
        throw std::logic_error("the engine has an audio system already");
    AudioSystem& audio = engine.AddService<AudioSystem>(settings);
    audio._engine = &engine;
    // The callbacks hold a reference to the service, so the destructor has to remove both by their
    // ids.
    audio._systemId = engine.AddSystem(
        FramePhase::Poll, "audio clock",
        [&audio](float)
        {
            if (!Time::IsPaused())
                audio.Advance(Time::UnscaledDeltaTime());
        },
        -1000);
    audio._lifecycleId = engine.AddLifecycleListener(
        [&audio](LifecycleEvent event)
        {
            if (event == LifecycleEvent::Paused)
                audio.SetPaused(true);
            else if (event == LifecycleEvent::Resumed)
                audio.SetPaused(false);
        });
    return audio;
}

AudioSystem* AudioSystem::Instance()
{
    Engine* engine = Engine::Instance();
    return engine ? engine->GetService<AudioSystem>() : nullptr;
}

bool AudioSystem::MixerOpen()
{
    return g_mixerOpen;
}

AudioSystem::AudioSystem(AudioSettings settings) : _settings(settings)
{
    if (_settings.channels < 1)
        _settings.channels = 1;
    if (g_mixerOpen)
        throw std::logic_error("audio is open already (one audio system at a time)");

    auto open = [this](const char* driver)
    {
        // Override priority beats a driver chosen in the environment, and the reset after the init
        // keeps the forced choice from reaching later inits.
        if (driver)
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (driver)
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!started)
        {
            DebugLog::LogWarning(std::string("audio: cannot start ") + (driver ? driver : "the default") +
                                 " driver: " + SDL_GetError());
            return false;
        }
        Mix_Init(MIX_INIT_OGG);
        if (Mix_OpenAudio(_settings.frequency, MIX_DEFAULT_FORMAT, 2, ChunkFrames(_settings.frequency)) != 0)
        {
            DebugLog::LogWarning(std::string("audio: cannot open the mixer: ") + Mix_GetError());
            // Undoes what this attempt started, so that the next one, with the dummy driver,
            // begins from a closed subsystem.
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };

    bool opened = false;
    if (!_settings.headless && !_settings.silent)
        opened = open(nullptr);
    if (!opened && !_settings.silent)
        opened = open("dummy");
    if (opened)
    {
        _subsystemOpen = true;
        g_mixerOpen = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        _driver = driver ? driver : "";
        // Judged by the driver SDL really picked, not by which attempt succeeded: the default
        // attempt can also end up on the dummy.
        _mode = _driver == "dummy" ? AudioMode::Dummy : AudioMode::Device;
        Mix_AllocateChannels(_settings.channels);
    }
    else
    {
        _mode = AudioMode::Silent;
        if (!_settings.silent)
            DebugLog::LogWarning("audio: no driver at all; sounds are silent");
    }
    _voices.resize(static_cast<std::size_t>(_settings.channels));
    DebugLog::Log("audio: " + (_driver.empty() ? std::string("silent") : _driver) + ", " +
                  std::to_string(_settings.channels) + " channels");
}

AudioSystem::~AudioSystem()
{
    if (_engine)
    {
        _engine->RemoveSystem(_systemId);
        _engine->RemoveLifecycleListener(_lifecycleId);
    }
    if (_subsystemOpen)
    {
        // Channels stop before the device closes, and the subsystem goes last, the constructor's
        // steps in reverse.
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerOpen = false;
    }
}

int AudioSystem::ActiveVoiceCount() const
{
    return static_cast<int>(
        std::count_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.id != 0; }));
}

AudioSystem::Voice* AudioSystem::Find(VoiceId id)
{
    if (id == 0)
        return nullptr;
    for (Voice& v : _voices)
        if (v.id == id)
            return &v;
    return nullptr;
}

const AudioSystem::Voice* AudioSystem::Find(VoiceId id) const
{
    return const_cast<AudioSystem*>(this)->Find(id);
}

// Returns the first free slot, or frees the weakest voice's slot and returns that, or gives -1.
// With every slot taken by priorities 200, 128 and 50, a new 128 evicts the 200; if all are 128 it
// evicts the oldest; if all are 50 it gets -1.
int AudioSystem::PickChannel(int priority)
{
    int victim = -1;
    for (int i = 0; i < static_cast<int>(_voices.size()); ++i)
    {
        const Voice& v = _voices[static_cast<std::size_t>(i)];
        if (v.id == 0)
            return i;
        if (victim < 0)
        {
            victim = i;
            continue;
        }
        const Voice& w = _voices[static_cast<std::size_t>(victim)];
        // The least important (highest number); among equals the oldest.
        if (v.priority > w.priority || (v.priority == w.priority && v.order < w.order))
            victim = i;
    }
    if (victim < 0 || _voices[static_cast<std::size_t>(victim)].priority < priority)
        return -1;
    Free(victim);
    return victim;
}

void AudioSystem::Free(int channel)
{
    Voice& v = _voices[static_cast<std::size_t>(channel)];
    // A voice still in its delay was never handed to the mixer. The halt comes before the reset
    // because the reset drops this voice's hold on the clip whose chunk may be playing.
    if (v.started && _mode != AudioMode::Silent)
        Mix_HaltChannel(channel);
    v = Voice{};
}

void AudioSystem::StartOnMixer(int channel, Voice& voice)
{
    // Set even without a mixer or chunk, because Advance adds to the elapsed time only of started
    // voices; a sound the mixer refuses also runs its time and ends normally.
    voice.started = true;
    if (_mode == AudioMode::Silent || !voice.clip->Chunk())
        return;
    Mix_Volume(channel, MixVolume(voice.volume));
    if (Mix_PlayChannel(channel, voice.clip->Chunk(), voice.loop ? -1 : 0) < 0)
        DebugLog::Log(std::string("audio: the mixer refused a sound: ") + Mix_GetError());
    if (_paused)
        Mix_Pause(channel);
}

AudioSystem::VoiceId AudioSystem::StartVoice(VoiceRequest request)
{
    if (!request.clip)
        return 0;
    const int priority = std::clamp(request.priority, 0, 256);
    const int channel = PickChannel(priority);
    if (channel < 0)
    {
        DebugLog::Log("audio: every channel is busy with more important sounds; \"" + request.clip->Name() +
                      "\" is dropped");
        return 0;
    }
    Voice& v = _voices[static_cast<std::size_t>(channel)];
    // Ids count up from 1 and are not reused, so the owner of an evicted voice cannot reach the
    // new one in its channel; 0 is left to mean no voice.
    v.id = _nextId++;
    v.owner = request.owner;
    v.clip = std::move(request.clip);
    v.volume = request.volume;
    v.priority = priority;
    v.loop = request.loop;
    v.delay = std::max(0.0, request.delay);
    v.elapsed = 0.0;
    v.started = false;
    v.order = ++_order;
    if (v.delay <= 0.0)
        StartOnMixer(channel, v);
    return v.id;
}

void AudioSystem::StopVoice(VoiceId id)
{
    for (int i = 0; i < static_cast<int>(_voices.size()); ++i)
        if (id != 0 && _voices[static_cast<std::size_t>(i)].id == id)
            Free(i);
}

bool AudioSystem::IsVoiceActive(VoiceId id) const
{
    return Find(id) != nullptr;
}

void AudioSystem::SetVoiceVolume(VoiceId id, float volume)
{
    for (int i = 0; i < static_cast<int>(_voices.size()); ++i)
    {
        Voice& v = _voices[static_cast<std::size_t>(i)];
        if (id == 0 || v.id != id)
            continue;
        v.volume = volume;
        if (v.started && _mode != AudioMode::Silent)
            Mix_Volume(i, MixVolume(volume));
    }
}

void AudioSystem::SetVoiceLoop(VoiceId id, bool loop)
{
    Voice* v = Find(id);
    if (!v || v->loop == loop)
        return;
    const double length = v->clip->Length();
    // Ending a loop: the pass under way plays to its end. (A voice that did not loop keeps
    // its single pass on the mixer; the loop applies from the next Play.)
    if (!loop && length > 0.0)
        v->elapsed = std::fmod(v->elapsed, length);
    // When a loop ends, the mixer still repeats the chunk; the sound stops once Advance reaches
    // the clip's end and calls Free. With a 2 s clip at 5 s, elapsed has become 1, leaving 1 s to
    // play.
    v->loop = loop;
}

double AudioSystem::VoiceTime(VoiceId id) const
{
    const Voice* v = Find(id);
    if (!v || !v->started)
        return 0.0;
    const double length = v->clip->Length();
    return v->loop && length > 0.0 ? std::fmod(v->elapsed, length) : v->elapsed;
}

void AudioSystem::Advance(double dt)
{
    if (_paused || dt < 0.0)
        return;
    for (int i = 0; i < static_cast<int>(_voices.size()); ++i)
    {
        Voice& v = _voices[static_cast<std::size_t>(i)];
        if (v.id == 0)
            continue;
        // A voice without an owner plays on; one whose owner is gone is cut off here.
        if (!v.owner.Id().IsNone() && !v.owner.IsAlive())
        {
            Free(i);
            continue;
        }
        if (!v.started)
        {
            v.delay -= dt;
            if (v.delay > END_TOLERANCE)
                continue;
            // The overshoot counts as playing time: a 0.5 s delay after two steps of 0.3 s leaves
            // -0.1, so elapsed starts at 0.1 and the end check below already applies.
            v.elapsed = std::max(0.0, -v.delay);
            v.delay = 0.0;
            StartOnMixer(i, v);
        }
        else
            v.elapsed += dt;
        if (!v.loop && v.elapsed >= v.clip->Length() - END_TOLERANCE)
            Free(i);
    }
}

void AudioSystem::SetPaused(bool paused)
{
    if (_paused == paused)
        return;
    // Stored in silent mode too, since Advance checks it to hold the clock.
    _paused = paused;
    if (_mode == AudioMode::Silent)
        return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

} // namespace engine
