/** @file
 * The background music: eight bars of a cheerful mallet tune over bass, pad and light drums.
 *
 * The loop is rendered with room for the last notes to ring out, and that tail is folded back
 * onto the start, so the file loops without a gap or a click.
 */
#include "tools/assetgen/noise.h"
#include "tools/assetgen/sound_bank.h"

#include <array>
#include <cmath>

namespace assetgen
{
namespace
{

constexpr float BPM = 112.0f;
constexpr float BEAT = 60.0f / BPM; // seconds
constexpr int BARS = 8;

struct Note
{
    float beat;   ///< from the start of the bar
    float pitch;  ///< note number
    float length; ///< beats
};

/// Chord roots (note numbers) bar by bar: C, Am, F, G, twice.
constexpr std::array<float, BARS> ROOTS = {48, 45, 41, 43, 48, 45, 41, 43};

const std::array<std::vector<Note>, BARS> MELODY = {{
    {{0, 76, 1}, {1, 79, 1}, {2, 84, 1}, {3, 79, 0.5f}, {3.5f, 76, 0.5f}},
    {{0, 81, 1}, {1, 84, 0.5f}, {1.5f, 83, 0.5f}, {2, 81, 1}, {3, 76, 1}},
    {{0, 77, 0.5f}, {0.5f, 79, 0.5f}, {1, 81, 1}, {2, 84, 1}, {3, 81, 1}},
    {{0, 79, 1.5f}, {1.5f, 77, 0.5f}, {2, 76, 1}, {3, 74, 1}},
    {{0, 76, 0.5f}, {0.5f, 79, 0.5f}, {1, 84, 1}, {2, 88, 1}, {3, 86, 1}},
    {{0, 84, 1}, {1, 81, 1}, {2, 76, 1}, {3, 81, 1}},
    {{0, 77, 1}, {1, 81, 0.5f}, {1.5f, 84, 0.5f}, {2, 86, 1}, {3, 84, 1}},
    {{0, 83, 1}, {1, 86, 1}, {2, 79, 2}},
}};

/// Triad above the root: major for C, F and G, minor for A.
std::array<float, 3> Chord(float root)
{
    const bool minor = root == 45;
    return {root + 12, root + 12 + (minor ? 3.0f : 4.0f), root + 19};
}

void Kick(Samples& s, float t)
{
    Tone k;
    k.start = t;
    k.freq = 140;
    k.freqEnd = 45;
    k.hold = 0.09f;
    k.gain = 0.55f;
    k.env = {0.001f, 0.12f, 0.0f, 0.05f};
    MixTone(s, k);
}

} // namespace

float MusicLoopSeconds()
{
    return BARS * 4 * BEAT;
}

Samples RenderMusicLoop()
{
    const float loop = MusicLoopSeconds();
    Samples s = Silence(loop + 2.0f);
    for (int bar = 0; bar < BARS; ++bar)
    {
        const float t0 = bar * 4 * BEAT;
        const float root = ROOTS[size_t(bar)];
        for (const Note& n : MELODY[size_t(bar)])
            MixMallet(s, t0 + n.beat * BEAT, NoteHz(n.pitch), 0.34f, std::max(0.35f, n.length * BEAT * 1.3f));
        // Soft pad: the chord held for the bar.
        for (float p : Chord(root))
        {
            Tone pad;
            pad.start = t0;
            pad.freq = NoteHz(p);
            pad.hold = 4 * BEAT - 0.1f;
            pad.gain = 0.05f;
            pad.wave = Wave::Triangle;
            pad.vibratoHz = 4.5f;
            pad.vibratoDepth = 0.003f;
            pad.env = {0.25f, 1.0f, 0.7f, 0.35f};
            MixTone(s, pad);
        }
        // Bass: root, fifth, octave, fifth.
        const float bass[] = {root, root + 7, root + 12, root + 7};
        for (int beat = 0; beat < 4; ++beat)
        {
            Tone b;
            b.start = t0 + beat * BEAT;
            b.freq = NoteHz(bass[beat]);
            b.hold = BEAT * 0.6f;
            b.gain = 0.3f;
            b.wave = Wave::Triangle;
            b.env = {0.005f, BEAT * 0.7f, 0.3f, 0.08f};
            MixTone(s, b);
        }
        // Drums: kick on 1 and 3, a soft clap on 2 and 4, hats on the off-beats.
        for (int beat = 0; beat < 4; ++beat)
        {
            const float t = t0 + beat * BEAT;
            if (beat % 2 == 0)
                Kick(s, t);
            else
                MixNoise(s, t, 0.02f, {0.001f, 0.08f, 0.0f, 0.06f}, 0.22f, 1800, 1200, 1.2f,
                         uint64_t(1000 + bar * 4 + beat));
            MixNoise(s, t + BEAT / 2, 0.01f, {0.0005f, 0.03f, 0.0f, 0.02f}, 0.16f, 8000, 7000, 2.0f,
                     uint64_t(2000 + bar * 4 + beat));
        }
    }
    Echo(s, BEAT * 0.75f, 0.25f, 0.2f);
    // Fold the tail that rang past the loop's end back onto its start.
    const size_t length = size_t(std::lround(loop * SOUND_SAMPLE_RATE));
    for (size_t i = length; i < s.size(); ++i)
        s[i - length] += s[i];
    s.resize(length);
    Finish(s, 0.7f, 0.0f);
    return s;
}

} // namespace assetgen
