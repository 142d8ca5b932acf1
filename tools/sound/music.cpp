// The music: a theme for the title and the grid, one for the tally, and one for each group of
// five stages. Every note is written round its loop, so a tail that runs past the end sounds at
// the start and no loop has a seam. A stage's theme is two loops of different lengths played
// together, a bed of eight bars and a lead of thirteen, so the two only meet again as they
// started after 104 bars (200 s): longer than any stage is played.
#include <cstddef>

#include "sound/recipes.h"

namespace recipes {

using synth::Envelope;
using synth::NoiseBurst;
using synth::noteHz;
using synth::Signal;
using synth::Tone;
using synth::Wave;

namespace {

constexpr int EighthsPerBar = 8;

// Chord tones in semitones from A4, one chord a bar.
struct Chord {
    double root;
    double tones[3];
};

constexpr Chord Am{0, {0, 3, 7}};
constexpr Chord F{-4, {-4, 0, 3}};
constexpr Chord C{3, {3, 7, 10}};
constexpr Chord G{-2, {-2, 2, 5}};
constexpr Chord Dm{5, {5, 8, 12}};
constexpr Chord Em{7, {7, 10, 14}};
constexpr Chord Bb{1, {1, 5, 8}};

// A stage group's theme: its chords, the key its lead walks in (a minor pentatonic from
// `key`), how its lead sounds, and the seed of the lead's walk.
struct StageTheme {
    Chord chords[BedBars];
    double key;
    Wave leadWave;
    uint32_t seed;
    double drums; // how hard the kit plays, 0..1
};

// No bed repeats its chords within its eight bars, or its four-bar half would come round with
// the lead's thirteen after 52 bars (100 s) instead of 104.
constexpr StageTheme StageThemes[StageGroups] = {
    {{Am, Am, F, G, Am, F, Dm, Em}, 0, Wave::Square, 11, 0.7},
    {{Dm, Dm, Bb, C, Dm, Bb, C, C}, 5, Wave::Triangle, 23, 0.8},
    {{Em, C, Am, Em, Em, C, Dm, Em}, 7, Wave::Saw, 37, 0.9},
    {{Am, G, F, Em, Am, G, F, G}, 0, Wave::Square, 53, 1.0},
};

constexpr double Pentatonic[] = {0, 3, 5, 7, 10};

int eighth(int index) {
    return synth::samplesFor(Eighth * index);
}

void note(Signal& out, int start, Wave wave, double semitones, double seconds, Envelope envelope,
          double level) {
    Tone t;
    t.wave = wave;
    t.startHz = noteHz(semitones);
    t.endHz = t.startHz;
    t.seconds = seconds;
    t.envelope = envelope;
    t.level = level;
    synth::addTone(out, start, t, true);
}

void pad(Signal& out, const Chord& chord, int bar, double level) {
    for (double semitones : chord.tones) {
        Tone t;
        t.wave = Wave::Triangle;
        t.startHz = noteHz(semitones);
        t.endHz = t.startHz;
        t.seconds = Eighth * EighthsPerBar + 0.3;
        t.envelope = Envelope{0.3, 0.0, 0.0, 0.5};
        t.level = level;
        t.vibratoHz = 4.5;
        t.vibratoDepth = 0.003;
        synth::addTone(out, eighth(bar * EighthsPerBar), t, true);
    }
}

void noiseHit(Signal& out, int start, double hz, double seconds, double level, uint32_t seed) {
    NoiseBurst n;
    n.startHz = hz;
    n.endHz = hz * 0.8;
    n.resonance = 0.7;
    n.seconds = seconds;
    n.envelope = Envelope{0.001, 0.0, seconds / 4, seconds / 3};
    n.level = level;
    n.seed = seed;
    synth::addNoise(out, start, n, true);
}

void kick(Signal& out, int start, double level) {
    Tone t;
    t.startHz = 150;
    t.endHz = 50;
    t.seconds = 0.14;
    t.envelope = Envelope{0.002, 0.0, 0.05, 0.03};
    t.level = level;
    synth::addTone(out, start, t, true);
}

// Kick on the beats, a snare on two and four, hats between.
void drums(Signal& out, int bar, double hardness) {
    for (int i = 0; i < EighthsPerBar; ++i) {
        const int start = eighth(bar * EighthsPerBar + i);
        const auto seed = static_cast<uint32_t>(bar * EighthsPerBar + i);
        if (i % 2 == 0) {
            kick(out, start, 0.35 * hardness);
        } else {
            noiseHit(out, start, 9000, 0.03, 0.22 * hardness, 41u + seed);
        }
        if (i == 2 || i == 6) {
            noiseHit(out, start, 1900, 0.12, 0.45 * hardness, 301u + seed);
        }
    }
}

Signal silence(int bars) {
    return Signal(static_cast<std::size_t>(loopSamples(bars)), 0.0);
}

} // namespace

int loopSamples(int bars) {
    return synth::samplesFor(Eighth * EighthsPerBar * bars);
}

// The title and the grid: a slow arpeggio over a soft bass and pad, the tune an octave up in the
// second half, with an echo.
Signal menuMusic() {
    constexpr Chord chords[] = {Am, F, C, G, Am, F, G, G};
    constexpr int pattern[EighthsPerBar] = {0, 1, 2, 1, 0, 1, 2, 1};
    Signal out = silence(MenuBars);
    for (int bar = 0; bar < MenuBars; ++bar) {
        const Chord& chord = chords[bar % 8];
        const double lift = bar >= 8 ? 12.0 : 0.0;
        for (int i = 0; i < EighthsPerBar; ++i) {
            const double up = i >= 4 && pattern[i] == 2 ? 12.0 : 0.0;
            note(out, eighth(bar * EighthsPerBar + i), Wave::Triangle,
                 chord.tones[pattern[i]] + 12 + up + (i == 7 ? lift : 0.0), 0.4,
                 Envelope{0.004, 0.0, 0.16, 0.1}, 0.2);
        }
        for (int half = 0; half < 2; ++half) {
            note(out, eighth(bar * EighthsPerBar + 4 * half), Wave::Sine, chord.root - 12, 0.9,
                 Envelope{0.01, 0.0, 0.45, 0.2}, 0.25);
        }
        pad(out, chord, bar, 0.05);
        if (bar % 4 == 3) {
            noiseHit(out, eighth(bar * EighthsPerBar + 7), 7000, 0.4, 0.05, 500u + bar);
        }
    }
    synth::addEcho(out, Eighth * 1.5, 0.3, 3, true);
    return out;
}

// The tally: bells over a held major chord that climbs, a bar each.
Signal tallyMusic() {
    constexpr Chord chords[] = {C, G, Am, F, C, G, F, G};
    Signal out = silence(TallyBars);
    for (int bar = 0; bar < TallyBars; ++bar) {
        const Chord& chord = chords[bar % 8];
        for (int i = 0; i < EighthsPerBar; ++i) {
            const int tone = (i + bar) % 3;
            const double octave = i % 4 == 3 ? 24.0 : 12.0;
            note(out, eighth(bar * EighthsPerBar + i), Wave::Sine, chord.tones[tone] + octave, 0.5,
                 Envelope{0.003, 0.0, 0.2, 0.1}, 0.18);
            note(out, eighth(bar * EighthsPerBar + i), Wave::Sine, chord.tones[tone] + octave + 19,
                 0.3, Envelope{0.003, 0.0, 0.06, 0.05}, 0.04);
        }
        note(out, eighth(bar * EighthsPerBar), Wave::Triangle, chord.root - 12, 1.9,
             Envelope{0.02, 0.0, 0.8, 0.3}, 0.22);
        pad(out, chord, bar, 0.05);
    }
    synth::addEcho(out, Eighth * 0.75, 0.25, 2, true);
    return out;
}

// A stage's bed: the kit, a pulsing bass an octave over the old one, and chord stabs on the
// off-beats in the middle of the range that small speakers carry.
Signal stageBed(int group) {
    const StageTheme& theme = StageThemes[group % StageGroups];
    Signal out = silence(BedBars);
    for (int bar = 0; bar < BedBars; ++bar) {
        const Chord& chord = theme.chords[bar];
        drums(out, bar, theme.drums);
        for (int i = 0; i < EighthsPerBar; ++i) {
            const int start = eighth(bar * EighthsPerBar + i);
            const double octave = i % 4 == 3 ? 12.0 : 0.0;
            note(out, start, Wave::Saw, chord.root - 24 + octave, 0.2,
                 Envelope{0.003, 0.0, 0.06, 0.04}, 0.22);
            if (i % 2 == 1) {
                for (double semitones : chord.tones) {
                    note(out, start, Wave::Square, semitones, 0.14,
                         Envelope{0.003, 0.0, 0.05, 0.03}, 0.07);
                }
            }
        }
        pad(out, chord, bar, 0.04);
    }
    synth::addEcho(out, Eighth * 0.75, 0.2, 2, true);
    return out;
}

// A stage's lead: a walk on the key's minor pentatonic, two octaves from A4 up, one note an
// eighth or a quarter long, with a rest now and then to breathe.
Signal stageLead(int group) {
    const StageTheme& theme = StageThemes[group % StageGroups];
    Signal out = silence(LeadBars);
    synth::Noise walk(theme.seed);
    int degree = 5;
    for (int at = 0; at < LeadBars * EighthsPerBar;) {
        const double r = walk.next();
        const int length = r > 0.3 ? 2 : 1;
        if (r < -0.8 || at % 16 == 14) {
            at += length; // a rest
            continue;
        }
        degree += static_cast<int>(walk.next() * 2.5);
        degree = degree < 0 ? 1 : degree > 9 ? 8 : degree;
        const int octave = degree / 5; // five notes an octave
        const double semitones = theme.key + 12.0 * octave + Pentatonic[degree % 5];
        Tone t;
        t.wave = theme.leadWave;
        t.startHz = noteHz(semitones);
        t.endHz = t.startHz;
        t.seconds = Eighth * length + 0.05;
        t.envelope = Envelope{0.004, Eighth * length * 0.5, 0.15, 0.05};
        t.level = theme.leadWave == Wave::Triangle ? 0.22 : 0.12;
        t.vibratoHz = 5.0;
        t.vibratoDepth = 0.004;
        synth::addTone(out, eighth(at), t, true);
        at += length;
    }
    synth::addEcho(out, Eighth * 1.5, 0.25, 2, true);
    return out;
}

} // namespace recipes
