// The effects. Each is built from a few tones and noise bursts; the finishing step (sound
// bank) removes any offset, fades the ends and sets the level.
#include <algorithm>

#include "sound/recipes.h"

namespace recipes {

using synth::Envelope;
using synth::NoiseBurst;
using synth::noteHz;
using synth::Signal;
using synth::Tone;
using synth::Wave;

namespace {

// A minor pentatonic above A4, for the steps that climb.
constexpr double Climb[] = {0, 3, 5, 7, 10, 12, 15, 17};
// The natural minor scale, for the tally's rows.
constexpr double Scale[] = {0, 2, 3, 5, 7, 8};

Tone tone(Wave wave, double startHz, double endHz, double seconds, Envelope envelope,
          double level) {
    Tone t;
    t.wave = wave;
    t.startHz = startHz;
    t.endHz = endHz;
    t.seconds = seconds;
    t.envelope = envelope;
    t.level = level;
    return t;
}

NoiseBurst noise(double startHz, double endHz, double resonance, double seconds, Envelope envelope,
                 double level, uint32_t seed) {
    NoiseBurst n;
    n.startHz = startHz;
    n.endHz = endHz;
    n.resonance = resonance;
    n.seconds = seconds;
    n.envelope = envelope;
    n.level = level;
    n.seed = seed;
    return n;
}

Envelope pluck(double decay) {
    return Envelope{0.002, 0.0, decay, 0.02};
}

int at(double seconds) {
    return synth::samplesFor(seconds);
}

// A bell-like note: a sine with a quieter octave and twelfth above it.
void addBell(Signal& out, double seconds, double semitones, double length, double level) {
    const double hz = noteHz(semitones);
    synth::addTone(out, at(seconds), tone(Wave::Sine, hz, hz, length, pluck(length / 3), level));
    synth::addTone(out, at(seconds),
                   tone(Wave::Sine, 2 * hz, 2 * hz, length, pluck(length / 5), level * 0.4));
    synth::addTone(out, at(seconds),
                   tone(Wave::Sine, 3 * hz, 3 * hz, length, pluck(length / 8), level * 0.2));
}

} // namespace

double ringPitch(int size) {
    constexpr double bySize[] = {3, 0, -5, -9, -12}; // C5, A4, E4, C4, A3
    return bySize[std::clamp(size, 1, 5) - 1];
}

Signal shot() {
    Signal out;
    synth::addTone(out, 0, tone(Wave::Square, 1760, 990, 0.06, pluck(0.018), 1.0));
    return out;
}

// A ring breaks in four: a pop that drops an octave over a short body and a click.
Signal split(int size) {
    const double p = ringPitch(size);
    Signal out;
    synth::addTone(out, 0, tone(Wave::Square, noteHz(p + 12), noteHz(p), 0.22, pluck(0.06), 0.5));
    synth::addTone(out, 0,
                   tone(Wave::Sine, noteHz(p - 12), noteHz(p - 14), 0.25, pluck(0.08), 0.7));
    synth::addNoise(out, 0, noise(3000, 800, 0.8, 0.05, pluck(0.015), 0.6, 11));
    return out;
}

// A ring bursts into sparks: a crackle of short bright grains over a falling chirp.
Signal burst(int size) {
    const double p = ringPitch(size);
    Signal out;
    synth::addTone(out, 0,
                   tone(Wave::Triangle, noteHz(p + 24), noteHz(p + 12), 0.3, pluck(0.1), 0.35));
    synth::Noise timing(29 + static_cast<uint32_t>(size));
    double t = 0.0;
    for (uint32_t grain = 0; t < 0.36; ++grain) {
        const double level = 0.9 * (1.0 - t / 0.4);
        const double centre = noteHz(p + 36) * (1.0 + 0.3 * timing.next());
        synth::addNoise(out, at(t),
                        noise(centre, centre * 0.7, 0.5, 0.012, pluck(0.004), level, 101 + grain));
        t += 0.012 + 0.02 * (timing.next() + 1.0) * (0.3 + t * 2);
    }
    return out;
}

// A ring vanishes: a soft breath that rises and fades.
Signal vanish(int size) {
    const double p = ringPitch(size);
    Signal out;
    const Envelope breath{0.08, 0.04, 0.0, 0.22};
    synth::addTone(out, 0, tone(Wave::Sine, noteHz(p), noteHz(p + 19), 0.36, breath, 0.5));
    synth::addNoise(out, 0, noise(noteHz(p + 12), noteHz(p + 36), 0.3, 0.36, breath, 0.5, 7));
    return out;
}

// A ring shrugs the hit off: a short metallic clank of inharmonic partials.
Signal resist(int size) {
    const double hz = noteHz(ringPitch(size) + 12);
    constexpr double ratios[] = {1.0, 2.76, 5.40, 8.93};
    constexpr double decays[] = {0.09, 0.06, 0.04, 0.025};
    Signal out;
    for (int k = 0; k < 4; ++k) {
        const double f = hz * ratios[k];
        synth::addTone(out, 0, tone(Wave::Sine, f, f, 0.28, pluck(decays[k]), 0.5 / (1 + k * 0.3)));
    }
    synth::addNoise(out, 0, noise(6000, 6000, 1.2, 0.01, pluck(0.002), 0.5, 5));
    return out;
}

Signal sparkHit() {
    Signal out;
    synth::addTone(out, 0, tone(Wave::Saw, 1800, 150, 0.25, pluck(0.08), 0.6));
    synth::addNoise(out, 0, noise(7000, 2000, 0.6, 0.12, pluck(0.03), 0.6, 13));
    return out;
}

// The ship is lost: a low thump and a roar whose brightness falls away.
Signal crash() {
    Signal out;
    synth::addTone(out, 0, tone(Wave::Sine, 90, 35, 0.5, pluck(0.15), 0.9));
    NoiseBurst roar = noise(3000, 120, 1.4, 1.3, Envelope{0.002, 0.05, 0.4, 0.3}, 1.0, 17);
    roar.lowPass = true;
    synth::addNoise(out, 0, roar);
    synth::addNoise(out, at(0.05), noise(2500, 600, 0.7, 0.6, pluck(0.15), 0.4, 19));
    return out;
}

Signal ready() {
    Signal out;
    addBell(out, 0.0, 0, 0.45, 0.6);
    addBell(out, 0.0, 7, 0.45, 0.3);
    return out;
}

Signal go() {
    Signal out;
    for (double semitones : {12.0, 19.0, 24.0}) {
        synth::addTone(out, 0,
                       tone(Wave::Square, noteHz(semitones), noteHz(semitones), 0.5,
                            Envelope{0.004, 0.08, 0.15, 0.1}, 0.25));
    }
    return out;
}

// A rising arpeggio that settles on a held chord.
Signal stageClear() {
    Signal out;
    constexpr double rise[] = {0, 3, 7, 12};
    for (int i = 0; i < 4; ++i) {
        addBell(out, 0.1 * i, rise[i], 0.35, 0.5);
    }
    for (double semitones : {12.0, 15.0, 19.0}) {
        Tone held = tone(Wave::Triangle, noteHz(semitones), noteHz(semitones), 0.9,
                         Envelope{0.02, 0.3, 0.3, 0.3}, 0.3);
        held.vibratoHz = 5.5;
        held.vibratoDepth = 0.004;
        synth::addTone(out, at(0.4), held);
    }
    return out;
}

// Three falling notes, the last held and wavering.
Signal gameOver() {
    Signal out;
    constexpr double fall[] = {-5, -9, -12};
    for (int i = 0; i < 3; ++i) {
        const bool last = i == 2;
        Tone note = tone(Wave::Saw, noteHz(fall[i]), noteHz(fall[i] - (last ? 0.5 : 0.0)),
                         last ? 0.9 : 0.36, Envelope{0.01, 0.1, last ? 0.4 : 0.15, 0.15}, 0.35);
        note.vibratoHz = last ? 4.0 : 0.0;
        note.vibratoDepth = last ? 0.01 : 0.0;
        synth::addTone(out, at(0.35 * i), note);
        synth::addTone(out, at(0.35 * i),
                       tone(Wave::Sine, noteHz(fall[i] - 12), noteHz(fall[i] - 12), note.seconds,
                            note.envelope, 0.4));
    }
    return out;
}

// Each tenth of a chain: a tone that climbs a fifth, one step higher than the last.
Signal comboStep(int step) {
    const double p = 12 + Climb[std::clamp(step, 0, 7)];
    Signal out;
    synth::addTone(out, 0, tone(Wave::Square, noteHz(p), noteHz(p + 7), 0.26, pluck(0.1), 0.35));
    synth::addTone(out, 0, tone(Wave::Sine, noteHz(p + 12), noteHz(p + 19), 0.26, pluck(0.1), 0.3));
    return out;
}

Signal cursor() {
    Signal out;
    synth::addTone(out, 0, tone(Wave::Sine, 1320, 1200, 0.045, pluck(0.012), 1.0));
    synth::addNoise(out, 0, noise(5000, 5000, 1.0, 0.004, pluck(0.001), 0.3, 3));
    return out;
}

Signal confirm() {
    Signal out;
    addBell(out, 0.0, 12, 0.12, 0.6);
    addBell(out, 0.07, 19, 0.25, 0.6);
    return out;
}

// A row of the tally lands: a plucked note, one step up the scale per row.
Signal tallyRow(int row) {
    const double p = 12 + Scale[std::clamp(row, 0, 5)];
    Signal out;
    synth::addTone(out, 0, tone(Wave::Triangle, noteHz(p), noteHz(p), 0.22, pluck(0.07), 0.6));
    synth::addTone(out, 0,
                   tone(Wave::Sine, noteHz(p - 12), noteHz(p - 12), 0.22, pluck(0.05), 0.5));
    return out;
}

// A shimmering run up two octaves, with a sparkle on top.
Signal newBest() {
    Signal out;
    constexpr double run[] = {12, 15, 19, 24, 27, 31};
    for (int i = 0; i < 6; ++i) {
        Tone note = tone(Wave::Triangle, noteHz(run[i]), noteHz(run[i]), 0.5,
                         Envelope{0.003, 0.05, 0.15, 0.2}, 0.35);
        note.vibratoHz = 6.0;
        note.vibratoDepth = 0.006;
        synth::addTone(out, at(0.07 * i), note);
    }
    synth::addNoise(out, at(0.4),
                    noise(9000, 7000, 0.4, 0.6, Envelope{0.05, 0.1, 0.15, 0.3}, 0.15, 23));
    return out;
}

} // namespace recipes
