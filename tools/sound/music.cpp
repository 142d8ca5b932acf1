// The two music loops. Every note is written round the loop, so a tail that runs past the end
// sounds at the start and the loop has no seam.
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

constexpr int Bars = 4;
constexpr int EighthsPerBar = EighthsPerLoop / Bars;

// Chord tones in semitones from A4, one chord a bar.
struct Chord {
    double root;
    double tones[3];
};
constexpr Chord MenuChords[Bars] = {
    {0, {0, 3, 7}},   // A minor
    {-4, {-4, 0, 3}}, // F
    {3, {3, 7, 10}},  // C
    {-2, {-2, 2, 5}}, // G
};
constexpr Chord PlayChords[Bars] = {
    {0, {0, 3, 7}},   // A minor
    {0, {0, 3, 7}},   // A minor
    {-4, {-4, 0, 3}}, // F
    {-2, {-2, 2, 5}}, // G
};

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

void pad(Signal& out, const Chord& chord, int bar) {
    for (double semitones : chord.tones) {
        Tone t;
        t.startHz = noteHz(semitones);
        t.endHz = t.startHz;
        t.seconds = Eighth * EighthsPerBar + 0.3;
        t.envelope = Envelope{0.3, 0.0, 0.0, 0.5};
        t.level = 0.07;
        t.vibratoHz = 4.5;
        t.vibratoDepth = 0.003;
        synth::addTone(out, eighth(bar * EighthsPerBar), t, true);
    }
}

void hat(Signal& out, int start, double level, uint32_t seed) {
    NoiseBurst n;
    n.startHz = 8000;
    n.endHz = 8000;
    n.resonance = 0.7;
    n.seconds = 0.03;
    n.envelope = Envelope{0.001, 0.0, 0.008, 0.01};
    n.level = level;
    n.seed = seed;
    synth::addNoise(out, start, n, true);
}

void kick(Signal& out, int start) {
    Tone t;
    t.startHz = 130;
    t.endHz = 45;
    t.seconds = 0.16;
    t.envelope = Envelope{0.002, 0.0, 0.06, 0.03};
    t.level = 0.6;
    synth::addTone(out, start, t, true);
}

} // namespace

int loopSamples() {
    return synth::samplesFor(Eighth * EighthsPerLoop);
}

// The title and the grid: a slow arpeggio over a bass and a soft pad, with an echo.
Signal menuMusic() {
    Signal out(static_cast<std::size_t>(loopSamples()), 0.0);
    constexpr int pattern[EighthsPerBar] = {0, 1, 2, 1, 0, 1, 2, 1};
    for (int bar = 0; bar < Bars; ++bar) {
        const Chord& chord = MenuChords[bar];
        for (int i = 0; i < EighthsPerBar; ++i) {
            const double up = i >= 4 && pattern[i] == 2 ? 12.0 : 0.0;
            note(out, eighth(bar * EighthsPerBar + i), Wave::Triangle,
                 chord.tones[pattern[i]] + 12 + up, 0.4, Envelope{0.004, 0.0, 0.16, 0.1}, 0.22);
        }
        for (int half = 0; half < 2; ++half) {
            note(out, eighth(bar * EighthsPerBar + 4 * half), Wave::Sine, chord.root - 24, 0.9,
                 Envelope{0.01, 0.0, 0.45, 0.2}, 0.5);
        }
        pad(out, chord, bar);
    }
    synth::addEcho(out, Eighth * 1.5, 0.3, 3, true);
    return out;
}

// A stage: a pulsing bass, a four-to-the-floor kick, off-beat hats and chord stabs.
Signal playMusic() {
    Signal out(static_cast<std::size_t>(loopSamples()), 0.0);
    for (int bar = 0; bar < Bars; ++bar) {
        const Chord& chord = PlayChords[bar];
        for (int i = 0; i < EighthsPerBar; ++i) {
            const int start = eighth(bar * EighthsPerBar + i);
            const double octave = i % 4 == 3 ? 12.0 : 0.0;
            note(out, start, Wave::Triangle, chord.root - 24 + octave, 0.22,
                 Envelope{0.003, 0.0, 0.08, 0.04}, 0.55);
            if (i % 2 == 0) {
                kick(out, start);
            } else {
                hat(out, start, 0.25, 41u + static_cast<uint32_t>(bar * EighthsPerBar + i));
                for (double semitones : chord.tones) {
                    note(out, start, Wave::Square, semitones, 0.12,
                         Envelope{0.003, 0.0, 0.04, 0.03}, 0.06);
                }
            }
        }
    }
    synth::addEcho(out, Eighth * 0.75, 0.2, 2, true);
    return out;
}

} // namespace recipes
