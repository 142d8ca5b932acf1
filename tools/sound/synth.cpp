#include "sound/synth.h"

#include <algorithm>
#include <cmath>

namespace synth {

namespace {

constexpr double Ln2 = 0.69314718055994530942;
constexpr double Ln10 = 2.30258509299404568402;
constexpr double HighestFilterHz = SampleRate / 6.0; // where the state-variable filter holds

double smoothStep(double x) {
    const double t = std::clamp(x, 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A wave is the sum of its harmonics up to HarmonicsFull, those above fading out by
// HarmonicsNone, so nothing above what 48 kHz holds is made and nothing folds back as an alias;
// the fade keeps a gliding tone from clicking as a harmonic comes or goes. Tones lower than
// HarmonicsNone / MostHarmonics (9 Hz) keep only their first MostHarmonics.
constexpr double HarmonicsFull = 12000.0;
constexpr double HarmonicsNone = 18000.0;
constexpr int MostHarmonics = 2048;

// 1/k and 1/k^2, the amplitudes of the saw's and square's harmonics and of the triangle's.
struct Reciprocals {
    double first[MostHarmonics + 1];
    double second[MostHarmonics + 1];
};

const Reciprocals& reciprocals() {
    static const Reciprocals table = [] {
        Reciprocals r{};
        for (int k = 1; k <= MostHarmonics; ++k) {
            r.first[k] = 1.0 / k;
            r.second[k] = 1.0 / (static_cast<double>(k) * k);
        }
        return r;
    }();
    return table;
}

double harmonicWeight(double hz) {
    return 1.0 - smoothStep((hz - HarmonicsFull) / (HarmonicsNone - HarmonicsFull));
}

// sum over k = first, first + step, ... below HarmonicsNone of weight(k hz) amplitude[k] f(k x),
// where f(first x) = now and f((first - step) x) = before, and f((k + step) x) = twice times
// f(k x) - f((k - step) x) (twice: 2 cos(step x)), as sines and cosines of multiples follow.
double harmonicSum(double now, double before, double twice, int first, int step, double hz,
                   const double* amplitude) {
    const int last = std::min(MostHarmonics, static_cast<int>(HarmonicsNone / hz));
    const int full = std::min(last, static_cast<int>(HarmonicsFull / hz));
    double sum = 0.0;
    int k = first;
    for (; k <= full; k += step) {
        sum += amplitude[k] * now;
        const double next = twice * now - before;
        before = now;
        now = next;
    }
    for (; k <= last && k * hz < HarmonicsNone; k += step) {
        sum += harmonicWeight(k * hz) * amplitude[k] * now;
        const double next = twice * now - before;
        before = now;
        now = next;
    }
    return sum;
}

// The triangle, square and saw of one turn of phase (0 <= phase < 1) at hz: from -1 rising for
// the triangle and the saw, +1 for the first half of the square. Their series: the triangle
// -8/pi^2 sum cos(k x)/k^2 and the square 4/pi sum sin(k x)/k over odd k, the saw
// -2/pi sum sin(k x)/k over every k.
double bandLimited(Wave wave, double phase, double hz) {
    const Reciprocals& r = reciprocals();
    if (wave == Wave::Saw) {
        const double sine = sineOfTurns(phase);
        const double cosine = sineOfTurns(phase + 0.25);
        return -2.0 / Pi * harmonicSum(sine, 0.0, 2.0 * cosine, 1, 1, hz, r.first);
    }
    if (wave == Wave::Square) {
        const double sine = sineOfTurns(phase);
        const double twice = 2.0 * (1.0 - 2.0 * sine * sine); // 2 cos 2x
        return 4.0 / Pi * harmonicSum(sine, -sine, twice, 1, 2, hz, r.first);
    }
    const double cosine = sineOfTurns(phase + 0.25);
    const double twice = 2.0 * (2.0 * cosine * cosine - 1.0);
    return -8.0 / (Pi * Pi) * harmonicSum(cosine, cosine, twice, 1, 2, hz, r.second);
}

double waveAt(Wave wave, double phase, double hz) {
    return wave == Wave::Sine ? sineOfTurns(phase) : bandLimited(wave, phase, hz);
}

// The slot of sample `index` in out, growing out or wrapping round it; -1 when cut.
int slotOf(Signal& out, int index, bool wrap) {
    const int size = static_cast<int>(out.size());
    if (wrap) {
        return size == 0 ? -1 : index % size;
    }
    if (index >= size) {
        out.resize(static_cast<size_t>(index) + 1, 0.0);
    }
    return index;
}

// Per-sample factor that takes a value from start to end in n steps.
double glideFactor(double start, double end, int n) {
    return n > 0 ? expOf(logOf(end / start) / n) : 1.0;
}

} // namespace

int samplesFor(double seconds) {
    // Halves round up, as every sound was drawn; durations are never negative.
    return static_cast<int>(seconds * SampleRate + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

double sineOfTurns(double turns) {
    double u = turns - std::floor(turns); // 0 <= u < 1
    double sign = 1.0;
    if (u >= 0.5) {
        u -= 0.5;
        sign = -1.0;
    }
    if (u > 0.25) {
        u = 0.5 - u;
    }
    const double x = 2.0 * Pi * u; // 0 .. pi/2
    const double x2 = x * x;
    // Taylor series of sin to x^15, in Horner form, each step's 1 / (k (k - 1)) worked out
    // when compiling (IEEE division rounds alike everywhere).
    constexpr double Steps[] = {1.0 / (15 * 14), 1.0 / (13 * 12), 1.0 / (11 * 10), 1.0 / (9 * 8),
                                1.0 / (7 * 6),   1.0 / (5 * 4),   1.0 / (3 * 2)};
    double sum = 1.0;
    for (double step : Steps) {
        sum = 1.0 - sum * x2 * step;
    }
    return sign * x * sum;
}

double expOf(double x) {
    const double k = std::floor(x / Ln2 + 0.5);
    const double r = x - k * Ln2; // |r| <= ln2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n < 24; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double logOf(double x) {
    int exponent = 0;
    const double m = std::frexp(x, &exponent); // 0.5 <= m < 1
    const double s = (m - 1.0) / (m + 1.0);    // -1/3 < s <= 0
    const double s2 = s * s;
    double power = s;
    double sum = 0.0;
    for (int n = 1; n < 80; n += 2) {
        sum += power / n;
        power *= s2;
    }
    return 2.0 * sum + exponent * Ln2;
}

double decibels(double db) {
    return expOf(db * Ln10 / 20.0);
}

double noteHz(double semitones) {
    return 440.0 * expOf(semitones * Ln2 / 12.0);
}

double Noise::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
}

EnvelopeWalk::EnvelopeWalk(const Envelope& envelope, int n)
    : attack(samplesFor(envelope.attack)), hold(samplesFor(envelope.hold)),
      release(samplesFor(envelope.release)), n(n),
      fallFactor(envelope.decay > 0.0 ? expOf(-1.0 / (envelope.decay * SampleRate)) : 1.0) {}

double EnvelopeWalk::next() {
    double gain = attack > 0 && i < attack ? smoothStep(static_cast<double>(i) / attack) : 1.0;
    if (i > attack + hold) {
        fall *= fallFactor;
        gain *= fall;
    }
    if (release > 0 && i >= n - release) {
        gain *= smoothStep(static_cast<double>(n - i) / release);
    }
    ++i;
    return gain;
}

void addTone(Signal& out, int at, const Tone& tone, bool wrap) {
    const int n = samplesFor(tone.seconds);
    const double factor = glideFactor(tone.startHz, tone.endHz, n);
    double hz = tone.startHz;
    double phase = 0.0;
    double wobble = 0.0;
    EnvelopeWalk envelope(tone.envelope, n);
    for (int i = 0; i < n; ++i) {
        const int slot = slotOf(out, at + i, wrap);
        const double gain = envelope.next();
        // Without vibrato the pitch is hz exactly, so the costly sine is skipped.
        const double bent =
            tone.vibratoDepth == 0.0 ? hz : hz * (1.0 + tone.vibratoDepth * sineOfTurns(wobble));
        const double step = bent / SampleRate;
        if (slot >= 0) {
            out[slot] += tone.level * gain * waveAt(tone.wave, phase, bent);
        }
        phase += step;
        phase -= std::floor(phase);
        wobble += tone.vibratoHz / SampleRate;
        hz *= factor;
    }
}

void addNoise(Signal& out, int at, const NoiseBurst& burst, bool wrap) {
    const int n = samplesFor(burst.seconds);
    const double start = std::min(burst.startHz, HighestFilterHz);
    const double end = std::min(burst.endHz, HighestFilterHz);
    const double factor = glideFactor(start, end, n);
    Noise noise(burst.seed);
    double hz = start;
    double low = 0.0;
    double band = 0.0;
    EnvelopeWalk envelope(burst.envelope, n);
    for (int i = 0; i < n; ++i) {
        const double f = 2.0 * sineOfTurns(hz / (2.0 * SampleRate));
        const double high = noise.next() - low - burst.resonance * band;
        band += f * high;
        low += f * band;
        const double gain = envelope.next();
        const int slot = slotOf(out, at + i, wrap);
        if (slot >= 0) {
            const double value = burst.lowPass ? low : band * burst.resonance;
            out[slot] += burst.level * gain * value;
        }
        hz *= factor;
    }
}

void lowPass(Signal& signal, double cutoffHz) {
    const double a = 1.0 - expOf(-2.0 * Pi * cutoffHz / SampleRate);
    double y = 0.0;
    for (double& x : signal) {
        y += a * (x - y);
        x = y;
    }
}

void highPass(Signal& signal, double cutoffHz) {
    const double a = 1.0 - expOf(-2.0 * Pi * cutoffHz / SampleRate);
    double y = 0.0;
    for (double& x : signal) {
        y += a * (x - y);
        x -= y;
    }
}

void blockDc(Signal& signal, bool loop) {
    const double r = 1.0 - 2.0 * Pi * 8.0 / SampleRate;
    double previousIn = loop && !signal.empty() ? signal.back() : 0.0;
    double previousOut = 0.0;
    for (int pass = loop ? 0 : 1; pass < 2; ++pass) {
        for (double& x : signal) {
            const double y = x - previousIn + r * previousOut;
            previousIn = x;
            previousOut = y;
            if (pass == 1) {
                x = y;
            }
        }
    }
}

void addEcho(Signal& signal, double delaySeconds, double feedback, int repeats, bool wrap) {
    const Signal dry = signal;
    const int delay = samplesFor(delaySeconds);
    double gain = 1.0;
    for (int k = 1; k <= repeats; ++k) {
        gain *= feedback;
        for (size_t i = 0; i < dry.size(); ++i) {
            const int slot = slotOf(signal, static_cast<int>(i) + k * delay, wrap);
            if (slot >= 0) {
                signal[slot] += gain * dry[i];
            }
        }
    }
}

void shapeEnds(Signal& signal, bool loop, double fadeSeconds) {
    blockDc(signal, loop);
    if (loop) {
        return;
    }
    const int n = static_cast<int>(signal.size());
    const int fade = std::max(1, samplesFor(fadeSeconds));
    for (int i = 0; i < n; ++i) {
        const double in = smoothStep(static_cast<double>(i) / fade);
        const double out = smoothStep(static_cast<double>(n - 1 - i) / fade);
        signal[i] *= in * out;
    }
}

double peakOf(const Signal& signal) {
    double peak = 0.0;
    for (double x : signal) {
        peak = std::max(peak, std::fabs(x));
    }
    return peak;
}

std::vector<int16_t> toSamples(const Signal& signal, double gain) {
    std::vector<int16_t> samples(signal.size());
    for (size_t i = 0; i < signal.size(); ++i) {
        const double v = std::clamp(signal[i] * gain * 32767.0, -32767.0, 32767.0);
        samples[i] = static_cast<int16_t>(std::lround(v)); // half away from zero, exactly
    }
    return samples;
}

} // namespace synth
