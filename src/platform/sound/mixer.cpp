#include "platform/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int FractionBits = 16;
constexpr double FullScale = 32768.0;
constexpr double FadeSeconds = 0.02;
constexpr double GainSeconds = 0.02;
constexpr double ReleaseSeconds = 0.15;

// Four times oversampled: the values a quarter, a half and three quarters of the way from one
// sample to the next, from the four samples either side (a Hann-windowed sinc).
constexpr int Taps = 8;
constexpr int CentreTap = Taps / 2 - 1; // the sample the points follow
struct Interpolator {
    double weights[3][Taps];
};

Interpolator makeInterpolator() {
    Interpolator f{};
    constexpr double Pi = 3.14159265358979323846;
    for (int phase = 0; phase < 3; ++phase) {
        const double at = 0.25 * (phase + 1);
        for (int tap = 0; tap < Taps; ++tap) {
            const double u = at - (tap - CentreTap); // distance from sample tap
            const double sinc = std::sin(Pi * u) / (Pi * u);
            const double window = 0.5 + 0.5 * std::cos(Pi * u / (0.5 * Taps + 0.5));
            f.weights[phase][tap] = sinc * window;
        }
        double sum = 0.0; // a steady level stays itself between samples
        for (double w : f.weights[phase]) {
            sum += w;
        }
        for (double& w : f.weights[phase]) {
            w /= sum;
        }
    }
    return f;
}

const Interpolator Between = makeInterpolator();

// The clip's value at a position with 16 fractional bits, between two samples by a straight
// line; past the end it is silence.
double sampleAt(const ClipView& clip, uint64_t position, bool wraps) {
    const uint64_t index = position >> FractionBits;
    if (index >= clip.length) {
        return 0.0;
    }
    const double fraction =
        static_cast<double>(position & ((uint64_t{1} << FractionBits) - 1)) / (1 << FractionBits);
    const double a = clip.samples[index];
    const uint64_t nextIndex = index + 1;
    const double b = nextIndex < clip.length ? clip.samples[nextIndex]
                     : wraps                 ? clip.samples[0]
                                             : 0.0;
    return a + (b - a) * fraction;
}

// A loop's value `elapsed` after its start, round and round.
double loopSampleAt(const ClipView& clip, uint64_t elapsed) {
    if (clip.length == 0) {
        return 0.0;
    }
    const uint64_t length = static_cast<uint64_t>(clip.length);
    const uint64_t within = ((elapsed >> FractionBits) % length) << FractionBits;
    return sampleAt(clip, within | (elapsed & ((uint64_t{1} << FractionBits) - 1)), true);
}

// Equal power: the two gains' squares add up to 2 wherever the sound is, so it is as loud
// everywhere; the centre gives each speaker the whole of it, an edge (-1, +1) one speaker alone.
void panGains(double pan, double& left, double& right) {
    if (pan == 0.0) {
        left = 1.0;
        right = 1.0;
        return;
    }
    constexpr double QuarterTurn = 1.57079632679489661923;
    const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * 0.5 * QuarterTurn;
    left = std::sqrt(2.0) * std::cos(angle);
    right = std::sqrt(2.0) * std::sin(angle);
}

double approach(double value, double target, double step) {
    if (value < target) {
        return value + step < target ? value + step : target;
    }
    return value - step > target ? value - step : target;
}

} // namespace

Mixer::Mixer(int outputRate)
    : step((static_cast<uint64_t>(ClipRate) << FractionBits) / static_cast<uint64_t>(outputRate)),
      fadeStep(1.0 / (FadeSeconds * outputRate)), gainStep(1.0 / (GainSeconds * outputRate)),
      releaseStep(1.0 / (ReleaseSeconds * outputRate)) {
    std::fill(std::begin(asked), std::end(asked), 1.0);
    std::fill(std::begin(held), std::end(held), 1.0);
}

int Mixer::playingCount(int sound) const {
    int count = 0;
    for (const Voice& voice : voices) {
        count += voice.sound == sound ? 1 : 0;
    }
    return count;
}

uint32_t Mixer::musicPosition(int loop) const {
    const Loop& l = loops[loop];
    return l.bed.length == 0 ? 0
                             : static_cast<uint32_t>((l.elapsed >> FractionBits) % l.bed.length);
}

// The voice a new sound takes, or -1 when it is dropped.
int Mixer::chooseVoice(int sound, const VoicePolicy& policy) const {
    int ownOldest = -1;
    int freeVoice = -1;
    int lowerOldest = -1;
    for (int i = 0; i < Voices; ++i) {
        const Voice& voice = voices[i];
        if (voice.sound == -1) {
            freeVoice = freeVoice == -1 ? i : freeVoice;
        } else if (voice.sound == sound) {
            if (ownOldest == -1 || voice.started < voices[ownOldest].started) {
                ownOldest = i;
            }
        } else if (priorities[i] < policy.priority &&
                   (lowerOldest == -1 || voice.started < voices[lowerOldest].started)) {
            lowerOldest = i;
        }
    }
    if (ownOldest != -1 && playingCount(sound) >= policy.maxVoices) {
        return ownOldest;
    }
    if (freeVoice != -1) {
        return freeVoice;
    }
    return lowerOldest != -1 ? lowerOldest : ownOldest;
}

void Mixer::play(int sound, const ClipView& clip, const VoicePolicy& policy,
                 const VoiceShape& shape) {
    if (clip.samples == nullptr || clip.length == 0 || policy.maxVoices < 1) {
        return;
    }
    const int chosen = chooseVoice(sound, policy);
    if (chosen == -1) {
        return;
    }
    double left = 1.0;
    double right = 1.0;
    panGains(shape.pan, left, right);
    const auto speed = static_cast<uint64_t>(
        std::llround(static_cast<double>(step) * std::clamp(shape.speed, 0.5, 2.0)));
    voices[chosen] =
        Voice{clip, 0, sound, ++playCount, speed, shape.gain * left, shape.gain * right};
    priorities[chosen] = policy.priority;
}

void Mixer::playMusic(int loop, const ClipView& bed, const ClipView& lead) {
    if (loop < 0 || loop >= MusicLoops) {
        return;
    }
    Loop& l = loops[loop];
    if (l.bed.samples != nullptr && l.bed.samples != bed.samples) {
        l = Loop{}; // another loop in this place starts from its beginning
    }
    l.bed = bed;
    l.lead = lead;
    currentLoop = bed.samples != nullptr && bed.length != 0 ? loop : -1;
}

void Mixer::forgetMusic(int loop) {
    if (loop < 0 || loop >= MusicLoops) {
        return;
    }
    loops[loop] = Loop{};
    if (currentLoop == loop) {
        currentLoop = -1;
    }
}

void Mixer::stopMusic() {
    currentLoop = -1;
}

void Mixer::setVolume(int percent) {
    volume = percent < 0 ? 0 : percent > 100 ? 100 : percent;
}

void Mixer::setMuted(bool muted) {
    isMuted = muted;
}

void Mixer::nextEffects(double& left, double& right) {
    for (Voice& voice : voices) {
        if (voice.sound == -1) {
            continue;
        }
        const double value = sampleAt(voice.clip, voice.position, false);
        left += value * voice.left;
        right += value * voice.right;
        voice.position += voice.step;
        if ((voice.position >> FractionBits) >= voice.clip.length) {
            voice = Voice{};
        }
    }
}

double Mixer::nextMusic() {
    double sum = 0.0;
    for (int i = 0; i < MusicLoops; ++i) {
        Loop& loop = loops[i];
        loop.gain = approach(loop.gain, i == currentLoop ? 1.0 : 0.0, fadeStep);
        if (loop.gain == 0.0) {
            continue; // silent loops keep their place
        }
        sum += loop.gain *
               (loopSampleAt(loop.bed, loop.elapsed) + loopSampleAt(loop.lead, loop.elapsed));
        loop.elapsed += step;
    }
    return sum;
}

// The highest of the sample four before the newest and the three points after it, on either
// channel.
double Mixer::truePeakAt(int at) const {
    double peak = std::max(std::fabs(pastLeft[(at - 4) & (History - 1)]),
                           std::fabs(pastRight[(at - 4) & (History - 1)]));
    for (const auto& weights : Between.weights) {
        double left = 0.0;
        double right = 0.0;
        for (int tap = 0; tap < Taps; ++tap) {
            const int slot = (at - 7 + tap) & (History - 1);
            left += weights[tap] * pastLeft[slot];
            right += weights[tap] * pastRight[slot];
        }
        peak = std::max({peak, std::fabs(left), std::fabs(right)});
    }
    return peak;
}

// Never above the ceiling, on the samples or between them: each frame asks for the gain that
// keeps its peak under the ceiling; the gain held is the least asked for over the last Hold
// frames, released slowly, and the gain applied is the average of the held gains over Hold
// frames, which is at most what any frame it covers asked for, and moves without a step.
void Mixer::limit(double& left, double& right) {
    newest = (newest + 1) & (History - 1);
    pastLeft[newest] = left;
    pastRight[newest] = right;
    const double peak = truePeakAt(newest);
    const int at = (newest - 4) & (History - 1);
    asked[at] = peak > Ceiling ? Ceiling / peak : 1.0;
    double least = 1.0;
    for (int i = 0; i < Hold; ++i) {
        least = std::min(least, asked[(at - i) & (History - 1)]);
    }
    released = std::min(least, approach(released, 1.0, releaseStep * (1.0 - released) + 1e-9));
    heldSum += released - held[(at - Hold) & (History - 1)];
    held[at] = released;
    const double applied = std::min(1.0, heldSum / Hold);
    const int out = (at - (Hold - 1)) & (History - 1);
    left = pastLeft[out] * applied;
    right = pastRight[out] * applied;
}

void Mixer::mix(int16_t* stereo, int frames) {
    const double level = static_cast<double>(volume) / 100.0;
    const double target = isMuted ? 0.0 : level * level;
    if (gain < 0.0) {
        gain = target;
    }
    for (int i = 0; i < frames; ++i) {
        gain = approach(gain, target, gainStep);
        const double music = nextMusic();
        double left = music;
        double right = music;
        nextEffects(left, right);
        left *= gain / FullScale;
        right *= gain / FullScale;
        limit(left, right);
        stereo[2 * i] = static_cast<int16_t>(std::lround(left * (FullScale - 1.0)));
        stereo[2 * i + 1] = static_cast<int16_t>(std::lround(right * (FullScale - 1.0)));
    }
}
