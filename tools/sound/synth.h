// A small synthesizer for the game's sounds: oscillators, noise, envelopes and filters over
// buffers of samples. Only +, -, * and / (and sqrt, which IEEE rounds exactly) are used, with no
// library sine or exponential, so every build writes the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace synth {

using Signal = std::vector<double>;

constexpr double SampleRate = 48000.0;
constexpr double Pi = 3.14159265358979323846;

int samplesFor(double seconds);

// sin(2 pi turns), accurate to about 1e-7.
double sineOfTurns(double turns);
// e^x and the natural logarithm (x > 0), to double precision.
double expOf(double x);
double logOf(double x);
// Gain of a level in decibels.
double decibels(double db);
// The pitch `semitones` away from A4 (440 Hz).
double noteHz(double semitones);

// Uniform white noise in [-1, 1): a fixed-seed xorshift, the same sequence every build.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state(seed != 0 ? seed : 1u) {}
    double next();

  private:
    uint32_t state;
};

enum class Wave { Sine, Triangle, Square, Saw };

// The amplitude over a note: a smooth rise, a hold, an exponential fall with time constant
// decay (0: none), and a smooth release to zero over the last `release` seconds.
struct Envelope {
    double attack = 0.005;
    double hold = 0.0;
    double decay = 0.0;
    double release = 0.01;
};

// One note: its wave, a pitch that glides exponentially from startHz to endHz, its envelope
// and peak level. vibratoHz/vibratoDepth (a fraction of the pitch) add a slow wobble.
struct Tone {
    Wave wave = Wave::Sine;
    double startHz = 440.0;
    double endHz = 440.0;
    double seconds = 0.1;
    Envelope envelope;
    double level = 1.0;
    double vibratoHz = 0.0;
    double vibratoDepth = 0.0;
};

// The envelope's gain sample after sample over a note n samples long; the fall is a running
// product, one exponential a note rather than one a sample.
class EnvelopeWalk {
  public:
    EnvelopeWalk(const Envelope& envelope, int n);
    double next();

  private:
    int attack;
    int hold;
    int release;
    int n;
    int i = 0;
    double fallFactor; // per sample; 1 for none
    double fall = 1.0;
};

// Adds the tone starting at sample `at`. With wrap, what runs past the end continues at the
// start, as a loop needs; otherwise it is cut (and the buffer is grown to hold it).
void addTone(Signal& out, int at, const Tone& tone, bool wrap = false);

// Noise through a band-pass whose centre glides from startHz to endHz, shaped by the envelope.
struct NoiseBurst {
    double startHz = 1000.0;
    double endHz = 1000.0;
    double resonance = 1.0; // 0.1 (narrow) .. 2 (wide)
    double seconds = 0.1;
    Envelope envelope;
    double level = 1.0;
    uint32_t seed = 1;
    bool lowPass = false; // the low-pass output of the same filter instead
};
void addNoise(Signal& out, int at, const NoiseBurst& burst, bool wrap = false);

// Filters in place.
void lowPass(Signal& signal, double cutoffHz);
void highPass(Signal& signal, double cutoffHz);
// Removes any constant offset without touching the audible band; `loop` settles the filter by
// running round the loop first, so the seam stays continuous.
void blockDc(Signal& signal, bool loop);
// Copies of the signal, each `delaySeconds` later and `feedback` times quieter, wrapped round
// a loop or cut at the end.
void addEcho(Signal& signal, double delaySeconds, double feedback, int repeats, bool wrap);

// Readies a clip for levelling: offset removed and, unless it loops, faded in and out over
// `fadeSeconds`.
void shapeEnds(Signal& signal, bool loop, double fadeSeconds = 0.003);
// The highest magnitude of the signal.
double peakOf(const Signal& signal);
// The signal times `gain` (1 is full scale) rounded to 16 bits.
std::vector<int16_t> toSamples(const Signal& signal, double gain);

} // namespace synth
