/*
 * Loads sound files into shared clips and gives each a length in seconds. With an open mixer the
 * samples are decoded and measured at the mixer's format; without one, only a WAV file's length is
 * read. Clips are cached by path and mode through weak pointers, so repeated loads share one clip
 * while somebody holds it. The clip owns its chunk and frees it when the last holder lets go.
 */
#include "engine/audio/audio_clip.h"

#include "engine/audio/audio_system.h"
#include "engine/core/debug_log.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>
#include <unordered_map>

namespace engine
{
namespace
{
// Weak pointers keep the cache from holding samples in memory; an entry whose clip is gone stays
// until the next load of that key replaces it.
std::unordered_map<std::string, std::weak_ptr<AudioClip>>& Cache()
{
    static std::unordered_map<std::string, std::weak_ptr<AudioClip>> cache;
    return cache;
}

/// Seconds of `bytes` of samples at the open mixer's format (0 when none is open).
double MixerSeconds(std::uint32_t bytes)
{
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0)
        return 0.0;
    const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    // At 44100 Hz, stereo and 16 bits a second takes 176400 bytes, so 88200 bytes give 0.5.
    return static_cast<double>(bytes) /
           (static_cast<double>(frequency) * channels * std::max(1, bytesPerSample));
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
} // namespace

// With a chunk, lengthSeconds is ignored and the length comes from the chunk's own bytes.
AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, double lengthSeconds)
    : _name(std::move(name)), _chunk(chunk), _length(chunk ? MixerSeconds(chunk->alen) : lengthSeconds)
{
}

AudioClip::~AudioClip()
{
    if (_chunk)
        Mix_FreeChunk(_chunk);
}

std::shared_ptr<AudioClip> AudioClip::Silence(double seconds, std::string name)
{
    if (seconds < 0.0)
        seconds = 0.0;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!AudioSystem::MixerOpen() || Mix_QuerySpec(&frequency, &format, &channels) == 0)
        return std::make_shared<AudioClip>(std::move(name), nullptr, seconds);
    const int frameBytes = channels * (SDL_AUDIO_BITSIZE(format) / 8);
    // Rounds to the nearest whole frame; multiplying by the frame size afterwards keeps the
    // channels aligned.
    const auto frames = static_cast<std::uint32_t>(seconds * frequency + 0.5);
    const std::uint32_t bytes = frames * static_cast<std::uint32_t>(frameBytes);
    // Unsigned formats are silent at their midpoint, signed ones at zero.
    auto* buffer = static_cast<Uint8*>(SDL_malloc(std::max<std::uint32_t>(bytes, 1)));
    SDL_memset(buffer, SDL_AUDIO_ISSIGNED(format) ? 0 : 0x80, bytes);
    // The chunk points at this buffer without copying it, so the buffer must live as long as the
    // chunk. It comes from SDL_malloc because SDL_mixer will free it with SDL's own allocator.
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(buffer, bytes);
    if (!chunk)
    {
        // No chunk took over the buffer, so it is released here.
        SDL_free(buffer);
        return std::make_shared<AudioClip>(std::move(name), nullptr, seconds);
    }
    chunk->allocated = 1; // Mix_FreeChunk frees the buffer too
    return std::make_shared<AudioClip>(std::move(name), chunk, seconds);
}

std::vector<std::string> ResourceTraits<AudioClip>::Extensions()
{
    return {".wav", ".ogg"};
}

std::shared_ptr<AudioClip> ResourceTraits<AudioClip>::Load(const std::filesystem::path& file)
{
    const bool mixer = AudioSystem::MixerOpen();
    std::error_code ec;
    // Different spellings of one path lead to the same cache entry; if resolving fails, the path
    // is used as given.
    const auto canonical = std::filesystem::weakly_canonical(file, ec);
    // Silent clips are kept apart: a mixer opened later must decode the file for real.
    const std::string key = (mixer ? "m:" : "s:") + (ec ? file : canonical).string();
    auto& cache = Cache();
    if (auto it = cache.find(key); it != cache.end())
        if (auto clip = it->second.lock())
            return clip;

    const std::string name = file.stem().string();
    std::shared_ptr<AudioClip> clip;
    if (mixer)
    {
        // Despite its name this call also decodes OGG, and it converts the samples to the mixer's
        // output format.
        Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
        if (!chunk)
        {
            DebugLog::LogError("cannot load sound " + file.string() + ": " + Mix_GetError());
            return nullptr;
        }
        clip = std::make_shared<AudioClip>(name, chunk, 0.0);
    }
    else if (Lower(file.extension().string()) == ".wav")
    {
        // No mixer: measure the file so that playing it takes as long as it would.
        SDL_AudioSpec format{};
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        if (!SDL_LoadWAV(file.string().c_str(), &format, &buffer, &length))
        {
            DebugLog::LogError("cannot load sound " + file.string() + ": " + SDL_GetError());
            return nullptr;
        }
        // The mixer's format is not available here, so the length is worked out from the file's
        // own rate, channels and sample size.
        const int bytesPerSample = std::max(1, SDL_AUDIO_BITSIZE(format.format) / 8);
        const double seconds = format.freq > 0 && format.channels > 0
                                   ? static_cast<double>(length) /
                                         (static_cast<double>(format.freq) * format.channels * bytesPerSample)
                                   : 0.0;
        // Only the length was needed; the samples are dropped and the clip has no chunk.
        SDL_FreeWAV(buffer);
        clip = std::make_shared<AudioClip>(name, nullptr, seconds);
    }
    else
    {
        DebugLog::LogWarning("audio is silent: " + file.string() + " loads without its length");
        clip = std::make_shared<AudioClip>(name, nullptr, 0.0);
    }
    // Reached only on success, so a failed load is tried again next time.
    cache[key] = clip;
    return clip;
}

} // namespace engine
