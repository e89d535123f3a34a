/** @file
 * `AudioClip`: a sound decoded into memory (SDL2_mixer chunk), loaded through
 * `Resources::Load<AudioClip>("SFX/click")` from ".wav" or ".ogg".
 *
 * The length is computed from the decoded samples at the mixer's output format. Clips are
 * decoded by the open mixer (see `AudioSystem`); when audio runs silent (no driver at all),
 * WAV files are still measured so that the same logic runs, and OGG files load as silent
 * clips of unknown (zero) length with a warning.
 */
#pragma once

#include "engine/resources/resources.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine
{

class AudioClip
{
public:
    /// Takes ownership of `chunk` (may be null for a silent clip of `lengthSeconds`).
    AudioClip(std::string name, Mix_Chunk* chunk, double lengthSeconds);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The file name without folder and extension ("click").
    const std::string& Name() const { return _name; }
    /// Seconds.
    double Length() const { return _length; }
    /// The decoded sound, or null for a silent clip.
    Mix_Chunk* Chunk() const { return _chunk; }

    /// A clip of `seconds` of silence at the mixer's format (tests, placeholders); silent mode
    /// gives a clip without samples.
    static std::shared_ptr<AudioClip> Silence(double seconds, std::string name = "silence");

private:
    std::string _name;
    Mix_Chunk* _chunk;
    double _length;
};

template <>
struct ResourceTraits<AudioClip>
{
    static std::vector<std::string> Extensions();
    static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file);
};

} // namespace engine
