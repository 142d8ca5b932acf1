#include "platform/sound/mixer.h"

#include <cmath>

namespace {

constexpr int FractionBits = 16;
constexpr double FullScale = 32768.0;
constexpr double FadeSeconds = 0.02;
constexpr double GainSeconds = 0.02;
constexpr double ReleaseSeconds = 0.15;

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
      releaseStep(1.0 / (ReleaseSeconds * outputRate)) {}

int Mixer::playingCount(int sound) const {
    int count = 0;
    for (const Voice& voice : voices) {
        count += voice.sound == sound ? 1 : 0;
    }
    return count;
}

uint32_t Mixer::musicPosition(int loop) const {
    return static_cast<uint32_t>(loops[loop].position >> FractionBits);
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

void Mixer::play(int sound, const ClipView& clip, const VoicePolicy& policy) {
    if (clip.samples == nullptr || clip.length == 0 || policy.maxVoices < 1) {
        return;
    }
    const int chosen = chooseVoice(sound, policy);
    if (chosen == -1) {
        return;
    }
    voices[chosen] = Voice{clip, 0, sound, ++playCount};
    priorities[chosen] = policy.priority;
}

void Mixer::playMusic(int loop, const ClipView& clip) {
    if (loop < 0 || loop >= MusicLoops) {
        return;
    }
    if (loops[loop].clip.samples != clip.samples) {
        loops[loop] = Loop{clip, 0, 0.0};
    }
    currentLoop = clip.samples != nullptr && clip.length != 0 ? loop : -1;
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

double Mixer::nextEffects() {
    double sum = 0.0;
    for (Voice& voice : voices) {
        if (voice.sound == -1) {
            continue;
        }
        sum += sampleAt(voice.clip, voice.position, false);
        voice.position += step;
        if ((voice.position >> FractionBits) >= voice.clip.length) {
            voice = Voice{};
        }
    }
    return sum;
}

double Mixer::nextMusic() {
    double sum = 0.0;
    for (int i = 0; i < MusicLoops; ++i) {
        Loop& loop = loops[i];
        loop.gain = approach(loop.gain, i == currentLoop ? 1.0 : 0.0, fadeStep);
        if (loop.gain == 0.0) {
            continue; // silent loops keep their place
        }
        sum += loop.gain * sampleAt(loop.clip, loop.position, true);
        loop.position += step;
        const uint64_t end = static_cast<uint64_t>(loop.clip.length) << FractionBits;
        if (loop.position >= end) {
            loop.position -= end;
        }
    }
    return sum;
}

// Never above the ceiling: a peak that would pass it lowers the gain at once, which then
// recovers slowly.
double Mixer::limit(double sample) {
    limiterGain = approach(limiterGain, 1.0, releaseStep * (1.0 - limiterGain) + 1e-9);
    const double magnitude = std::fabs(sample);
    if (magnitude * limiterGain > Ceiling) {
        limiterGain = Ceiling / magnitude;
    }
    return sample * limiterGain;
}

void Mixer::mix(int16_t* stereo, int frames) {
    const double level = static_cast<double>(volume) / 100.0;
    const double target = isMuted ? 0.0 : level * level;
    if (gain < 0.0) {
        gain = target;
    }
    for (int i = 0; i < frames; ++i) {
        gain = approach(gain, target, gainStep);
        const double sum = (nextEffects() + nextMusic()) / FullScale;
        const double out = limit(sum * gain);
        const auto value = static_cast<int16_t>(std::lround(out * (FullScale - 1.0)));
        stereo[2 * i] = value;
        stereo[2 * i + 1] = value;
    }
}
