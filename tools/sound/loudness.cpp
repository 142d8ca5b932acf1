#include "sound/loudness.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace loudness {

namespace {

constexpr double Ln10 = 2.30258509299404568402;
constexpr int Block = 19200; // 400 ms at 48 kHz
constexpr int Step = 4800;   // 100 ms: blocks overlap by three quarters
constexpr int MomentaryStep = 480;
constexpr double AbsoluteGate = -70.0;
constexpr double RelativeGate = -10.0;
// A clip plays on both channels alike: two channels' worth of the mean square (+3.01 dB).
constexpr double Channels = 2.0;

struct Biquad {
    double b0, b1, b2, a1, a2;
};

// The two stages of the K-weighting at 48 kHz, as the recommendation gives them.
constexpr Biquad Shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                       0.73248077421585};
constexpr Biquad HighPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};

void filter(synth::Signal& signal, const Biquad& f) {
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    for (double& x : signal) {
        const double y = f.b0 * x + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        x = y;
    }
}

double lufsOf(double meanSquare) {
    return meanSquare <= 0.0 ? -200.0 : -0.691 + 10.0 * synth::logOf(Channels * meanSquare) / Ln10;
}

// Mean squares of the blocks starting every `step` samples; a loop's last blocks run on round
// its start, anything else is padded with silence to one block at least.
std::vector<double> blockPowers(const synth::Signal& weighted, bool loop, int step) {
    const int n = static_cast<int>(weighted.size());
    std::vector<double> powers;
    const int starts = loop ? std::max(1, n / step) : std::max(1, (n - Block) / step + 1);
    for (int b = 0; b < starts; ++b) {
        double sum = 0.0;
        for (int i = b * step; i < b * step + Block; ++i) {
            const int at = loop && n > 0 ? i % n : i;
            sum += at < n ? weighted[at] * weighted[at] : 0.0;
        }
        powers.push_back(sum / Block);
    }
    return powers;
}

} // namespace

synth::Signal kWeighted(const synth::Signal& signal, bool loop) {
    // A loop is heard round and round: its filters are settled by a first time round.
    synth::Signal out = signal;
    if (loop) {
        out.insert(out.end(), signal.begin(), signal.end());
    }
    filter(out, Shelf);
    filter(out, HighPass);
    if (loop) {
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(signal.size()));
    }
    return out;
}

double integrated(const synth::Signal& signal, bool loop) {
    const std::vector<double> powers = blockPowers(kWeighted(signal, loop), loop, Step);
    double sum = 0.0;
    int count = 0;
    for (double p : powers) {
        if (lufsOf(p) > AbsoluteGate) {
            sum += p;
            ++count;
        }
    }
    if (count == 0) {
        return AbsoluteGate;
    }
    const double gate = lufsOf(sum / count) + RelativeGate;
    sum = 0.0;
    count = 0;
    for (double p : powers) {
        if (lufsOf(p) > AbsoluteGate && lufsOf(p) > gate) {
            sum += p;
            ++count;
        }
    }
    return lufsOf(sum / count);
}

double momentaryMax(const synth::Signal& signal) {
    const std::vector<double> powers = blockPowers(kWeighted(signal, false), false, MomentaryStep);
    return lufsOf(*std::max_element(powers.begin(), powers.end()));
}

double gainDb(double from, double to) {
    return to - from;
}

} // namespace loudness
