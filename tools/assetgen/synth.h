/** @file
 * A small sound synthesizer: oscillators, noise, envelopes, filters and a 16-bit WAV writer.
 *
 * A sound is a buffer of mono float samples in -1..1; voices are rendered into it with
 * `Mix*` helpers and the result is finished (peak-normalised, edges faded) before writing.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace assetgen
{

/// Samples per second of every generated clip.
constexpr int SOUND_SAMPLE_RATE = 22050;

using Samples = std::vector<float>;

/// Attack-decay-sustain-release in seconds; the sustain level is relative to the peak.
struct Envelope
{
    float attack = 0.005f;
    float decay = 0.1f;
    float sustain = 0.0f;
    float release = 0.05f;
    /// Gain at `t` seconds into a note that is held for `hold` seconds.
    float At(float t, float hold) const;
};

enum class Wave
{
    Sine,
    Triangle,
    Square, ///< band-limited by a soft clip, so it buzzes without aliasing harshly
    Saw,
};

struct Tone
{
    float start = 0;   ///< seconds into the buffer
    float hold = 0.1f; ///< seconds before the release starts
    float freq = 440;  ///< Hz at the start
    float freqEnd = 0; ///< Hz at the end of the hold (0 = no glide)
    float gain = 0.5f;
    Wave wave = Wave::Sine;
    Envelope env;
    float vibratoHz = 0;    ///< 0 = none
    float vibratoDepth = 0; ///< fraction of the frequency
    float fmRatio = 0;      ///< modulator frequency / carrier; 0 = no FM
    float fmIndex = 0;      ///< modulation index at the note's start, decaying with the envelope
};

/// A buffer of `seconds` of silence.
Samples Silence(float seconds);
/// Adds a tone into the buffer (samples past the end are dropped).
void MixTone(Samples& out, const Tone& tone);
/// Adds filtered noise: a resonant band-pass sweeping from `fromHz` to `toHz`.
void MixNoise(Samples& out, float start, float hold, Envelope env, float gain, float fromHz, float toHz,
              float q, uint64_t seed);
/// Adds a short bell: a few inharmonic partials that die away at their own rates.
void MixBell(Samples& out, float start, float freq, float gain, float length);
/// Adds a plucked mallet note (marimba-like): a sine with a quick 4th-harmonic tick.
void MixMallet(Samples& out, float start, float freq, float gain, float length);

/// One-pole low-pass over the whole buffer.
void LowPass(Samples& s, float cutoffHz);
/// A feedback echo: `delay` seconds, each repeat `feedback` of the last.
void Echo(Samples& s, float delay, float feedback, float wet);
/// Fades the edges so nothing clicks (1 ms in, `fade` seconds out; none when `fade` is 0,
/// for loops), then scales the peak to `peak`.
void Finish(Samples& s, float peak = 0.8f, float fade = 0.004f);

/// Writes 16-bit PCM mono WAV. Throws std::runtime_error when the file cannot be written.
void WriteWav(const std::filesystem::path& file, const Samples& samples, int sampleRate);

/// Note number (A4 = 69) to Hz.
float NoteHz(float midiNote);

} // namespace assetgen
