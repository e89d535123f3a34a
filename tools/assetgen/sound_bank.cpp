/** @file
 * Sound effect designs and the list of clips the game loads.
 */
#include "tools/assetgen/sound_bank.h"

#include "tools/assetgen/asset_catalog.h"
#include "tools/assetgen/noise.h"

#include <cmath>

namespace assetgen
{

// Builds every effect in the same order: Silence makes a buffer of fixed length, the Mix calls
// layer tones, bells and noise into it, some effects then filter or echo the sum, and Finish comes
// last. Layers carry their own start times, so a layer moved later or held longer needs checking
// against the length given to Silence. The renderers share no state and can run in any order.
// SoundClips lists the functions themselves, so building the list renders nothing.
Samples RenderClick()
{
    Samples s = Silence(0.09f);
    Tone pop;
    pop.freq = 1150;
    pop.freqEnd = 480;
    pop.hold = 0.04f;
    pop.gain = 0.8f;
    pop.env = {0.001f, 0.045f, 0.0f, 0.03f};
    MixTone(s, pop);
    MixNoise(s, 0, 0.006f, {0.0005f, 0.006f, 0.0f, 0.004f}, 0.5f, 3500, 2500, 2, 7);
    Finish(s, 0.7f);
    return s;
}

Samples RenderButtonTap()
{
    Samples s = Silence(0.08f);
    Tone tock;
    tock.freq = 720;
    tock.freqEnd = 600;
    tock.hold = 0.03f;
    tock.gain = 0.7f;
    tock.fmRatio = 1.41f;
    tock.fmIndex = 2.2f;
    tock.env = {0.001f, 0.035f, 0.0f, 0.03f};
    MixTone(s, tock);
    // The copy keeps each field not set below, such as fmIndex, so edits to tock can change tick
    // too.
    Tone tick = tock;
    tick.freq = tick.freqEnd = 1900;
    tick.fmRatio = 0;
    tick.gain = 0.25f;
    tick.hold = 0.008f;
    tick.env = {0.0005f, 0.01f, 0.0f, 0.006f};
    MixTone(s, tick);
    Finish(s, 0.65f);
    return s;
}

Samples RenderShutdown()
{
    Samples s = Silence(0.24f);
    Tone a;
    a.freq = 740;
    a.freqEnd = 660;
    a.hold = 0.05f;
    a.gain = 0.6f;
    a.wave = Wave::Triangle;
    a.env = {0.002f, 0.08f, 0.3f, 0.02f};
    MixTone(s, a);
    Tone b = a;
    // Starts 0.025 s after the first note's hold ends, which separates the two notes. Wave and
    // gain come from the copy.
    b.start = 0.075f;
    b.freq = 470;
    b.freqEnd = 380;
    b.hold = 0.09f;
    b.env = {0.002f, 0.1f, 0.2f, 0.06f};
    MixTone(s, b);
    Finish(s, 0.65f);
    return s;
}

Samples RenderLevelUp()
{
    Samples s = Silence(0.85f);
    const float notes[] = {72, 76, 79, 84};
    // Bells start at 0, 0.075, 0.15 and 0.225 s; the last gets larger values so the run lands on
    // it. The shimmer enters at 0.3 s, after all four have begun.
    for (int i = 0; i < 4; ++i)
        MixBell(s, 0.075f * float(i), NoteHz(notes[i]), i == 3 ? 0.6f : 0.42f, i == 3 ? 0.6f : 0.3f);
    Tone shimmer;
    shimmer.start = 0.3f;
    shimmer.freq = NoteHz(96);
    shimmer.hold = 0.35f;
    shimmer.gain = 0.05f;
    shimmer.vibratoHz = 9;
    shimmer.vibratoDepth = 0.01f;
    shimmer.env = {0.05f, 0.3f, 0.2f, 0.15f};
    MixTone(s, shimmer);
    // Runs after all mixing, so bells and shimmer are both echoed; a layer mixed in below this
    // line would stay dry.
    Echo(s, 0.11f, 0.3f, 0.35f);
    Finish(s, 0.75f);
    return s;
}

Samples RenderFailed()
{
    Samples s = Silence(0.98f);
    const float notes[] = {67, 66, 65, 64};
    for (int i = 0; i < 4; ++i)
    {
        Tone t;
        // Notes start every 0.17 s and the first three hold 0.13 s, leaving a gap. The last starts
        // at 0.51 s and holds until 0.81 s, within the 0.98 s buffer.
        t.start = 0.17f * float(i);
        t.freq = NoteHz(notes[i]);
        // Just the last note is given a slide, from note 64 down to 63.4.
        t.freqEnd = i == 3 ? NoteHz(notes[i] - 0.6f) : 0;
        t.hold = i == 3 ? 0.3f : 0.13f;
        t.gain = 0.45f;
        t.wave = Wave::Square;
        t.vibratoHz = i == 3 ? 6.0f : 0.0f;
        t.vibratoDepth = 0.018f;
        t.env = {0.01f, 0.15f, 0.7f, i == 3 ? 0.14f : 0.04f};
        MixTone(s, t);
    }
    // Filters the summed notes once, after the loop, to dull the square waves.
    LowPass(s, 1600);
    Finish(s, 0.55f);
    return s;
}

Samples RenderWin()
{
    Samples s = Silence(0.92f);
    struct Stab
    {
        float start, hold;
        std::initializer_list<float> notes;
    };
    // Each of the first two chords ends its hold 0.04 s before the next starts: 0.09 against 0.13,
    // then 0.20 against 0.24. The third holds for 0.4 s.
    for (const Stab& st :
         {Stab{0.0f, 0.09f, {72, 76, 79}}, Stab{0.13f, 0.07f, {74, 77, 81}}, Stab{0.24f, 0.4f, {76, 79, 84}}})
    {
        for (float n : st.notes)
        {
            Tone t;
            t.start = st.start;
            t.freq = NoteHz(n);
            t.hold = st.hold;
            t.gain = 0.22f;
            t.wave = Wave::Triangle;
            // The 0.2 s threshold picks out the final chord, here and in the envelope below.
            // Lengthening an earlier chord past it would give that one vibrato too.
            t.vibratoHz = st.hold > 0.2f ? 5.5f : 0.0f;
            t.vibratoDepth = 0.006f;
            t.env = {0.004f, 0.2f, 0.6f, st.hold > 0.2f ? 0.22f : 0.05f};
            MixTone(s, t);
        }
    }
    // Shares its start with the final chord; move both together.
    MixBell(s, 0.24f, NoteHz(96), 0.25f, 0.5f);
    Finish(s, 0.75f);
    return s;
}

Samples RenderFirework()
{
    Samples s = Silence(0.98f);
    // The rocket climbs...
    MixNoise(s, 0.0f, 0.3f, {0.12f, 0.5f, 1.0f, 0.03f}, 0.5f, 500, 3200, 3, 11);
    // ...bursts...
    MixNoise(s, 0.32f, 0.05f, {0.001f, 0.12f, 0.0f, 0.12f}, 3.0f, 900, 300, 0.8f, 13);
    Tone thump;
    // Matches the start of the noise burst above, so both are heard as one bang.
    thump.start = 0.32f;
    thump.freq = 130;
    thump.freqEnd = 55;
    thump.hold = 0.12f;
    thump.gain = 1.0f;
    thump.env = {0.001f, 0.12f, 0.0f, 0.06f};
    MixTone(s, thump);
    // ...and crackles as the sparks fall.
    Rng rng(17);
    for (int i = 0; i < 40; ++i)
    {
        // Multiplying two uniform draws averages 0.25 rather than 0.5, which crowds the crackles
        // towards the start. The last term spreads them by up to 0.08 s, so t stays below 0.4 +
        // 0.5 + 0.08 = 0.98, the buffer length.
        const float t = 0.4f + 0.5f * rng.Unit() * rng.Unit() + 0.02f * float(i % 5);
        // The loudness factor falls from 1.1 at 0.4 s to about 0.52 at 0.98 s, so later sparks are
        // fainter but never reach zero or change sign.
        MixNoise(s, t, 0.004f, {0.0005f, 0.005f, 0.0f, 0.004f}, rng.Range(0.6f, 1.2f) * (1.1f - (t - 0.4f)),
                 rng.Range(2500, 6000), 3000, 1.5f, 100 + uint64_t(i));
    }
    Finish(s, 0.75f);
    return s;
}

Samples RenderMerge()
{
    Samples s = Silence(0.5f);
    Tone bloop;
    bloop.freq = 260;
    bloop.freqEnd = 880;
    bloop.hold = 0.08f;
    bloop.gain = 0.7f;
    bloop.fmRatio = 2.0f;
    bloop.fmIndex = 0.8f;
    bloop.env = {0.003f, 0.09f, 0.2f, 0.05f};
    MixTone(s, bloop);
    Tone pop = bloop;
    // Begins before the first tone's 0.08 s hold is over, so the two rises overlap. The FM
    // settings carry over from bloop.
    pop.start = 0.07f;
    pop.freq = 520;
    pop.freqEnd = 1250;
    pop.hold = 0.04f;
    pop.gain = 0.45f;
    pop.env = {0.002f, 0.05f, 0.0f, 0.03f};
    MixTone(s, pop);
    MixBell(s, 0.1f, NoteHz(91), 0.22f, 0.35f);
    MixBell(s, 0.15f, NoteHz(98), 0.12f, 0.3f);
    Finish(s, 0.8f);
    return s;
}

Samples RenderDrop()
{
    Samples s = Silence(0.26f);
    MixNoise(s, 0.0f, 0.1f, {0.015f, 0.1f, 0.3f, 0.06f}, 0.55f, 2200, 600, 2.5f, 23);
    Tone thump;
    // Enters slightly after the noise, so the rush of air leads the thump.
    thump.start = 0.02f;
    thump.freq = 330;
    thump.freqEnd = 150;
    thump.hold = 0.07f;
    thump.gain = 0.6f;
    thump.env = {0.004f, 0.08f, 0.0f, 0.05f};
    MixTone(s, thump);
    Finish(s, 0.65f);
    return s;
}

Samples RenderCombo()
{
    Samples s = Silence(0.7f);
    const float run[] = {84, 86, 88, 91, 93, 96};
    // Six bells 0.045 s apart; the last starts at 0.225 s, leaving 0.475 s of buffer for it and
    // the echo.
    for (int i = 0; i < 6; ++i)
        MixBell(s, 0.045f * float(i), NoteHz(run[i]), 0.3f, 0.28f);
    MixNoise(s, 0.05f, 0.3f, {0.05f, 0.3f, 0.3f, 0.2f}, 0.12f, 6000, 9000, 4, 31);
    Echo(s, 0.09f, 0.35f, 0.3f);
    Finish(s, 0.75f);
    return s;
}

Samples RenderCoin()
{
    Samples s = Silence(0.42f);
    Tone first;
    first.freq = NoteHz(83);
    first.hold = 0.055f;
    first.gain = 0.4f;
    first.wave = Wave::Square;
    first.env = {0.001f, 0.1f, 0.7f, 0.01f};
    MixTone(s, first);
    Tone second = first;
    // Follows 0.005 s after the first note's hold ends. The bell below uses the same 0.06 s, so a
    // change of timing must be made in both places.
    second.start = 0.06f;
    second.freq = NoteHz(88);
    second.hold = 0.08f;
    second.env = {0.001f, 0.2f, 0.5f, 0.25f};
    MixTone(s, second);
    MixBell(s, 0.06f, NoteHz(100), 0.08f, 0.25f);
    // Placed after the bell as well, so the filter softens it together with the square waves.
    LowPass(s, 6000);
    Finish(s, 0.6f);
    return s;
}

// File names do not always follow the function names: "SFX/fuse.wav" is RenderDrop and
// "SFX/add.wav" is RenderCoin, so check the pairing here before changing a sound. The last field
// is true for the music loop alone.
std::vector<SoundAsset> SoundClips()
{
    // "SFX/" clips are the game's effects by name; "Audio/" clips belong to the framework.
    return {
        {"SFX/click.wav", RenderClick, false},
        {"SFX/shutdown.wav", RenderShutdown, false},
        {"SFX/levelUp.wav", RenderLevelUp, false},
        {"SFX/failed.wav", RenderFailed, false},
        {"SFX/win.wav", RenderWin, false},
        {"SFX/firework.wav", RenderFirework, false},
        {"SFX/hecheng.wav", RenderMerge, false},
        {"SFX/fuse.wav", RenderDrop, false},
        {"SFX/urgeWord.wav", RenderCombo, false},
        {"SFX/add.wav", RenderCoin, false},
        {"Audio/btnClick.wav", RenderButtonTap, false},
        {"Audio/bgm.wav", RenderMusicLoop, true},
    };
}

} // namespace assetgen
