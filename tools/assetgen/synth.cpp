/** @file
 * Oscillators, envelopes, filters and the WAV writer.
 */
#include "tools/assetgen/synth.h"

#include "tools/assetgen/noise.h"
#include "tools/assetgen/raster_types.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace assetgen
{
namespace
{

// Renders sounds by adding voices into one shared float buffer, then shapes the whole buffer and
// stores it as a WAV. The Mix functions turn seconds into sample positions and accumulate through
// Put, so voices may overlap in any order and their sum may pass 1. LowPass, Echo and Finish then
// rewrite the buffer in place. Finish belongs last, because it sets the peak level, and WriteWav
// clips whatever is still outside -1..1. MixBell and MixMallet are only recipes of MixTone calls,
// and Envelope::At supplies the loudness curve for tones and noise alike.
constexpr float TWO_PI = 2 * PI;
constexpr float DT = 1.0f / SOUND_SAMPLE_RATE;

// Takes the phase in radians and derives each wave from sines, so a wrap by a whole turn leaves
// the result unchanged.
float Oscillator(Wave wave, float phase)
{
    const float s = std::sin(phase);
    switch (wave)
    {
    case Wave::Sine:
        return s;
    case Wave::Triangle:
        // asin undoes the sine into straight slopes of -PI/2..PI/2, and 2/PI scales them to -1..1.
        return std::asin(s) * (2.0f / PI);
    case Wave::Square:
        // Dividing by tanh(3) brings the clipped peak back to exactly 1.
        return std::tanh(3.0f * s) / std::tanh(3.0f);
    case Wave::Saw:
    {
        // Eight harmonics: bright enough to read as a saw, soft enough not to alias.
        float sum = 0;
        for (int k = 1; k <= 8; ++k)
            sum += std::sin(phase * float(k)) / float(k);
        // The eight-term sum peaks near 1.67, so this factor brings the saw to about 0.92, close
        // to the other waves.
        return sum * 0.55f;
    }
    }
    return s;
}

// Adds instead of assigning, which is what lets voices overlap. The index is signed so that a
// voice starting before the buffer loses its early samples rather than wrapping to a huge index.
void Put(Samples& out, long index, float value)
{
    if (index >= 0 && index < long(out.size()))
        out[size_t(index)] += value;
}

// Writes the low byte first, as WAV requires, whatever the byte order of the host.
void Put16(std::ofstream& out, uint16_t v)
{
    const char b[2] = {char(v & 0xFF), char(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream& out, uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    out.write(b, 4);
}

} // namespace

float Envelope::At(float t, float hold) const
{
    if (t < 0)
        return 0;
    // The curve as if the key were never released; the release below starts from its value at
    // `hold`.
    auto held = [&](float u)
    {
        // With a zero attack this test fails for u = 0, so the division is never reached.
        if (u < attack)
        {
            const float a = u / attack;
            return a * a * (3 - 2 * a);
        }
        if (decay <= 0)
            return 1.0f;
        // Exponential fall towards sustain: after `decay` seconds e^-5, about 0.7% of the
        // distance, remains. It never quite arrives, so the release still has to bring the note to
        // zero.
        return sustain + (1 - sustain) * std::exp(-5.0f * (u - attack) / decay);
    };
    if (t < hold)
        return held(t);
    if (release <= 0 || t >= hold + release)
        return 0;
    const float r = 1 - (t - hold) / release;
    // Scaling the level reached at `hold` avoids a jump even when the note ends during its attack.
    // Halfway through the release r is 0.5, so a quarter of that level is left.
    return held(hold) * r * r;
}

Samples Silence(float seconds)
{
    return Samples(size_t(std::lround(seconds * SOUND_SAMPLE_RATE)), 0.0f);
}

void MixTone(Samples& out, const Tone& tone)
{
    const long first = long(std::lround(tone.start * SOUND_SAMPLE_RATE));
    const long count = long((tone.hold + tone.env.release) * SOUND_SAMPLE_RATE) + 1;
    // Without a glide target the ratio below is 1 and the pitch stays put.
    const float endFreq = tone.freqEnd > 0 ? tone.freqEnd : tone.freq;
    float phase = 0, modPhase = 0;
    for (long i = 0; i < count; ++i)
    {
        const float t = float(i) * DT;
        const float glide = tone.hold > 0 ? std::min(1.0f, t / tone.hold) : 1.0f;
        // Glides by equal ratios, so the pitch moves evenly to the ear: 440 to 880 Hz passes 622
        // Hz at half the hold. The start frequency must not be zero.
        float f = tone.freq * std::pow(endFreq / tone.freq, glide);
        if (tone.vibratoHz > 0)
            f *= 1 + tone.vibratoDepth * std::sin(TWO_PI * tone.vibratoHz * t);
        const float g = tone.env.At(t, tone.hold);
        float p = phase;
        if (tone.fmRatio > 0)
        {
            // The modulation bends only the local copy `p`, so the carrier's own phase keeps
            // running undisturbed. Scaling by `g` makes the timbre mellow as the note fades.
            p += tone.fmIndex * g * std::sin(modPhase);
            modPhase += TWO_PI * f * tone.fmRatio * DT;
        }
        Put(out, first + i, tone.gain * g * Oscillator(tone.wave, p));
        // The phase is accumulated because the frequency changes from sample to sample; computing
        // it as frequency times time would jump. Wrapping keeps the float small and precise.
        phase = std::fmod(phase + TWO_PI * f * DT, TWO_PI);
        modPhase = std::fmod(modPhase, TWO_PI);
    }
}

void MixNoise(Samples& out, float start, float hold, Envelope env, float gain, float fromHz, float toHz,
              float q, uint64_t seed)
{
    Rng rng(seed);
    const long first = long(std::lround(start * SOUND_SAMPLE_RATE));
    const long count = long((hold + env.release) * SOUND_SAMPLE_RATE) + 1;
    // Chamberlin state-variable filter; its band-pass output is the sweep.
    float low = 0, band = 0;
    // The floor on q limits the damping to 2 and rules out a division by zero.
    const float damp = 1.0f / std::max(q, 0.5f);
    for (long i = 0; i < count; ++i)
    {
        const float t = float(i) * DT;
        const float glide = hold > 0 ? std::min(1.0f, t / hold) : 1.0f;
        const float fc = fromHz * std::pow(toHz / fromHz, glide);
        // The centre frequency is capped at a fifth of the sample rate, 4410 Hz, which holds this
        // coefficient to about 1.18.
        const float f = 2 * std::sin(PI * std::min(fc, SOUND_SAMPLE_RATE * 0.2f) / SOUND_SAMPLE_RATE);
        const float white = rng.Unit() * 2 - 1;
        // The order matters: `low` takes the band value of the previous sample, then `high` and
        // `band` use the new `low`.
        low += f * band;
        const float high = white - low - damp * band;
        band += f * high;
        Put(out, first + i, gain * env.At(t, hold) * band);
    }
}

void MixBell(Samples& out, float start, float freq, float gain, float length)
{
    struct Partial
    {
        float ratio, gain, life;
    };
    // The partial gains add up to 1.85, so a bell can peak well above `gain` until Finish rescales
    // the buffer.
    for (const Partial& p :
         {Partial{1.0f, 1.0f, 1.0f}, Partial{2.0f, 0.35f, 0.6f}, Partial{2.76f, 0.3f, 0.45f},
          Partial{5.4f, 0.14f, 0.25f}, Partial{8.93f, 0.06f, 0.15f}})
    {
        Tone t;
        t.start = start;
        t.freq = freq * p.ratio;
        t.gain = gain * p.gain;
        t.hold = length * p.life;
        // Decay equals the hold, so a partial is down to about 0.7% when its 20 ms release begins.
        // With length 1 the 5.4 partial is held for 0.25 s.
        t.env = {0.002f, length * p.life, 0.0f, 0.02f};
        MixTone(out, t);
    }
}

void MixMallet(Samples& out, float start, float freq, float gain, float length)
{
    Tone body;
    body.start = start;
    body.freq = freq;
    body.gain = gain;
    body.hold = length;
    body.env = {0.003f, length * 0.9f, 0.0f, 0.03f};
    MixTone(out, body);
    // Copying the body keeps its start time and sine wave; only pitch, level and timing are
    // replaced.
    Tone tick = body;
    tick.freq = freq * 4.0f;
    tick.gain = gain * 0.25f;
    tick.hold = length * 0.2f;
    tick.env = {0.001f, length * 0.12f, 0.0f, 0.01f};
    MixTone(out, tick);
}

void LowPass(Samples& s, float cutoffHz)
{
    // Share of the gap to the input closed per sample: a 1000 Hz cutoff gives about 0.25.
    const float a = 1 - std::exp(-TWO_PI * cutoffHz / SOUND_SAMPLE_RATE);
    float y = 0;
    for (float& v : s)
    {
        y += a * (v - y);
        v = y;
    }
}

void Echo(Samples& s, float delay, float feedback, float wet)
{
    const size_t d = size_t(std::lround(delay * SOUND_SAMPLE_RATE));
    // A delay of zero samples or one beyond the buffer leaves the sound as it was.
    if (d == 0 || d >= s.size())
        return;
    Samples echo(s.size(), 0.0f);
    // Reading earlier echo values creates the repeats: a click of 1 with feedback 0.5 returns as
    // 0.5, 0.25, 0.125. The buffer does not grow, so repeats past its end are lost.
    for (size_t i = d; i < s.size(); ++i)
        echo[i] = (s[i - d] + echo[i - d]) * feedback;
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += wet * echo[i];
}

void Finish(Samples& s, float peak, float fade)
{
    // Fades first, so the level is set on what is heard: 1 ms in (every voice has its own
    // attack), `fade` seconds out.
    const size_t in = std::min(s.size() / 2, size_t(fade > 0 ? 0.001f * SOUND_SAMPLE_RATE : 0));
    // Capping at half the length keeps the two fades from overlapping in very short clips.
    const size_t out = std::min(s.size() / 2, size_t(fade * SOUND_SAMPLE_RATE));
    for (size_t i = 0; i < in; ++i)
        s[i] *= 0.5f - 0.5f * std::cos(PI * float(i) / float(in));
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(PI * float(i) / float(out));
    float top = 0;
    for (float v : s)
        top = std::max(top, std::fabs(v));
    // Silence has no peak to scale by and would divide by zero.
    if (top > 0)
        for (float& v : s)
            v *= peak / top;
}

void WriteWav(const std::filesystem::path& file, const Samples& samples, int sampleRate)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size excludes its own first 8 bytes, which leaves 36 header bytes plus the data.
    Put32(out, 36 + dataBytes);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    Put32(out, 16);                       // chunk size
    Put16(out, 1);                        // PCM
    Put16(out, 1);                        // mono
    Put32(out, uint32_t(sampleRate));     // samples per second
    Put32(out, uint32_t(sampleRate) * 2); // bytes per second
    Put16(out, 2);                        // bytes per frame
    Put16(out, 16);                       // bits per sample
    out.write("data", 4);
    Put32(out, dataBytes);
    // Clamping first keeps the rounded value inside int16_t; the cast to unsigned keeps the bit
    // pattern for Put16.
    for (float v : samples)
        Put16(out, uint16_t(int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f))));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

float NoteHz(float midiNote)
{
    // Twelve notes double the frequency: 69 gives 440, 81 gives 880. Fractions give pitches
    // between keys.
    return 440.0f * std::pow(2.0f, (midiNote - 69.0f) / 12.0f);
}

} // namespace assetgen
