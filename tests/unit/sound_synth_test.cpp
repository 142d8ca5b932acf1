// The generated sounds: every clip within its length, at or below -1 dBFS, with no offset and
// no click at either end, loops without a seam, ring sounds told apart and pitched by size, and
// the same bytes every time (the files the build wrote included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "built_sounds.h"
#include "platform/sound/sound_clips.h"
#include "platform/sound/wav_reader.h"
#include "sound/bank.h"
#include "sound/loudness.h"
#include "sound/synth.h"

namespace {

// -1 dBFS of 16-bit full scale: 32767 * 10^(-1/20).
constexpr int CeilingSample = 29204;
constexpr int Rate = 48000;
// A bar is 8 eighths at 125 beats a minute: 8 * 0.24 s = 1.92 s, 92160 samples.
constexpr size_t Bar = 92160;
struct LoopLength {
    Clip clip;
    size_t bars;
};
// The menus' themes run 16 bars (30.72 s) before they repeat; a stage's bed 8 and its lead 13.
constexpr LoopLength LoopLengths[] = {
    {Clip::MenuMusic, 16},  {Clip::TallyMusic, 16}, {Clip::StageBed1, 8},   {Clip::StageBed2, 8},
    {Clip::StageBed3, 8},   {Clip::StageBed4, 8},   {Clip::StageLead1, 13}, {Clip::StageLead2, 13},
    {Clip::StageLead3, 13}, {Clip::StageLead4, 13},
};

struct LengthRule {
    Clip first;
    Clip last;
    double minSeconds;
    double maxSeconds;
};

// Short where they repeat fast: the shot is over before the next one leaves six frames (180 ms)
// later; a cursor tick before the next press can come.
constexpr LengthRule LengthRules[] = {
    {Clip::Shot, Clip::Shot, 0.02, 0.15},       {Clip::Split1, Clip::Resist5, 0.1, 0.6},
    {Clip::SparkHit, Clip::SparkHit, 0.1, 0.6}, {Clip::Crash, Clip::Crash, 0.8, 2.0},
    {Clip::Ready, Clip::Go, 0.2, 0.8},          {Clip::StageClear, Clip::GameOver, 0.8, 2.0},
    {Clip::Combo1, Clip::Combo8, 0.1, 0.5},     {Clip::Cursor, Clip::Cursor, 0.02, 0.1},
    {Clip::Confirm, Clip::Confirm, 0.1, 0.5},   {Clip::Tally1, Clip::Tally6, 0.1, 0.4},
    {Clip::NewBest, Clip::NewBest, 0.5, 1.5},
};

const std::vector<int16_t>& render(Clip clip) {
    return builtClip(clip);
}

int peakOf(const std::vector<int16_t>& s, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    }
    return peak;
}

double zeroCrossingsPerSecond(const std::vector<int16_t>& s) {
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
    }
    return static_cast<double>(crossings) * Rate / static_cast<double>(s.size());
}

// Start of the loudest 10 ms window, in seconds.
double loudestAt(const std::vector<int16_t>& s) {
    constexpr size_t Window = Rate / 100;
    double best = -1.0;
    size_t bestStart = 0;
    for (size_t start = 0; start + Window <= s.size(); start += Window / 2) {
        double energy = 0.0;
        for (size_t i = start; i < start + Window; ++i) {
            energy += static_cast<double>(s[i]) * s[i];
        }
        if (energy > best) {
            best = energy;
            bestStart = start;
        }
    }
    return static_cast<double>(bestStart) / Rate;
}

// The spectrum's power at bin b of n samples (n a power of two), from a table of one turn.
struct Spectrum {
    explicit Spectrum(int n) : n(n), turn(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i) {
            turn[static_cast<size_t>(i)] = 2.0 * synth::Pi * i / n;
        }
    }
    double power(const std::vector<double>& x, int bin) const {
        double re = 0.0;
        double im = 0.0;
        for (int i = 0; i < n; ++i) {
            const double angle = turn[static_cast<size_t>((bin * i) & (n - 1))];
            re += x[static_cast<size_t>(i)] * std::cos(angle);
            im -= x[static_cast<size_t>(i)] * std::sin(angle);
        }
        return re * re + im * im;
    }
    int n;
    std::vector<double> turn;
};

// A 4-term Blackman-Harris window: its sidelobes lie under -92 dB, its main lobe within four
// bins either side.
std::vector<double> windowed(const std::vector<double>& s, size_t from, int n) {
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * synth::Pi * i / n;
        const double w =
            0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
        x[static_cast<size_t>(i)] = s[from + static_cast<size_t>(i)] * w;
    }
    return x;
}

double energyOf(const std::vector<double>& x) {
    double e = 0.0;
    for (double v : x) {
        e += v * v;
    }
    return e;
}

double toDb(double ratio) {
    return 10.0 * std::log10(std::max(ratio, 1e-30));
}

// The share of a steady tone's energy that lies off its harmonics, in dB: what folds back from
// above half the sampling rate. 8192 samples of it windowed; the energy within six bins of each
// harmonic below 24 kHz is the tone's, the rest of the whole (Parseval: the bins' powers add up
// to n times the samples' energy, half of it in the bins below n/2) is aliasing.
double aliasDb(synth::Wave wave, double hz) {
    constexpr int N = 8192;
    synth::Tone t;
    t.wave = wave;
    t.startHz = hz;
    t.endHz = hz;
    t.seconds = 0.3;
    t.level = 0.5;
    synth::Signal s;
    synth::addTone(s, 0, t);
    const std::vector<double> x = windowed(s, 2000, N);
    const Spectrum spectrum(N);
    double harmonics = 0.0;
    for (int k = 1; k * hz < Rate / 2.0; ++k) {
        const int centre = static_cast<int>(std::lround(k * hz * N / Rate));
        for (int bin = std::max(1, centre - 6); bin <= std::min(N / 2 - 1, centre + 6); ++bin) {
            harmonics += spectrum.power(x, bin);
        }
    }
    return toDb(1.0 - 2.0 * harmonics / (N * energyOf(x)));
}

// The share of a clip's energy above `hz`, in dB: 1024-sample windows, half overlapping.
double energyAboveDb(const std::vector<int16_t>& clip, double hz) {
    constexpr int N = 1024;
    const std::vector<double> s(clip.begin(), clip.end());
    const Spectrum spectrum(N);
    const int first = static_cast<int>(hz * N / Rate);
    double above = 0.0;
    double whole = 0.0;
    for (size_t from = 0; from + N <= s.size(); from += N / 2) {
        const std::vector<double> x = windowed(s, from, N);
        whole += N * energyOf(x) / 2.0;
        for (int bin = first; bin < N / 2; ++bin) {
            above += spectrum.power(x, bin);
        }
    }
    return toDb(above / whole);
}

std::string nameOf(Clip clip) {
    return clipNames[static_cast<int>(clip)];
}

} // namespace

TEST(SoundClips, EffectsKeepTheirLengths) {
    for (const LengthRule& rule : LengthRules) {
        for (int c = static_cast<int>(rule.first); c <= static_cast<int>(rule.last); ++c) {
            const std::vector<int16_t>& samples = render(static_cast<Clip>(c));
            const double seconds = static_cast<double>(samples.size()) / Rate;
            EXPECT_GE(seconds, rule.minSeconds) << clipNames[c];
            EXPECT_LE(seconds, rule.maxSeconds) << clipNames[c];
        }
    }
}

TEST(SoundClips, MusicLoopsAreWholeBars) {
    for (const LoopLength& loop : LoopLengths) {
        EXPECT_EQ(render(loop.clip).size(), loop.bars * Bar) << nameOf(loop.clip);
    }
}

// How unlike a loop is to itself turned by `shift` samples: the RMS of the difference over the
// RMS of the loop (0: the same; two unrelated signals of one level: about 1.4).
double unlikeness(const std::vector<int16_t>& loop, size_t shift) {
    double difference = 0.0;
    double whole = 0.0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const double d = static_cast<double>(loop[i]) - loop[(i + shift) % loop.size()];
        difference += d * d;
        whole += static_cast<double>(loop[i]) * loop[i];
    }
    return std::sqrt(difference / whole);
}

// A stage's bed and lead play together from the stage's start; the pair is back where it began
// only after a whole number of both, 8 x 13 = 104 bars (199.68 s): a stage played for three
// minutes never hears its music repeat. That holds only if neither comes round sooner: a bed
// turned by half its length, and a lead by any whole number of bars, differs from itself by
// more than half its level (a bed whose halves shared their chords differed by 0.2, its hats'
// noise alone). And no two groups share a bed or a lead.
TEST(SoundClips, AStagesMusicRepeatsOnlyAfterThreeMinutes) {
    constexpr size_t ThreeMinutes = 180 * 48000;
    for (int group = 0; group < StageGroups; ++group) {
        const size_t bed =
            render(static_cast<Clip>(static_cast<int>(Clip::StageBed1) + group)).size();
        const size_t lead =
            render(static_cast<Clip>(static_cast<int>(Clip::StageLead1) + group)).size();
        size_t together = bed;
        while (together % lead != 0) {
            together += bed;
        }
        EXPECT_EQ(together, 104 * Bar) << group;
        EXPECT_GT(together, ThreeMinutes) << group;
        const auto& bedLoop = render(static_cast<Clip>(static_cast<int>(Clip::StageBed1) + group));
        EXPECT_GT(unlikeness(bedLoop, bed / 2), 0.5) << group;
        const auto& leadLoop =
            render(static_cast<Clip>(static_cast<int>(Clip::StageLead1) + group));
        for (size_t bars = 1; bars < 13; ++bars) {
            EXPECT_GT(unlikeness(leadLoop, bars * Bar), 0.5) << group << " " << bars;
        }
        for (int other = 0; other < group; ++other) {
            EXPECT_NE(render(static_cast<Clip>(static_cast<int>(Clip::StageBed1) + group)),
                      render(static_cast<Clip>(static_cast<int>(Clip::StageBed1) + other)));
            EXPECT_NE(render(static_cast<Clip>(static_cast<int>(Clip::StageLead1) + group)),
                      render(static_cast<Clip>(static_cast<int>(Clip::StageLead1) + other)));
        }
    }
}

// Small speakers give little below 200 Hz: every theme keeps most of its loudness through a
// 200 Hz high-pass, within 3 LU of what it has whole.
TEST(SoundClips, MusicCarriesAboveTwoHundredHertz) {
    for (const LoopLength& loop : LoopLengths) {
        synth::Signal signal;
        for (int16_t s : render(loop.clip)) {
            signal.push_back(s / 32768.0);
        }
        const double whole = loudness::integrated(signal, true);
        synth::highPass(signal, 200.0);
        EXPECT_GE(loudness::integrated(signal, true), whole - 3.0) << nameOf(loop.clip);
    }
}

TEST(SoundClips, EveryClipPeaksAtOrBelowMinusOneDecibel) {
    for (int c = 0; c < ClipCount; ++c) {
        const std::vector<int16_t>& samples = render(static_cast<Clip>(c));
        const int peak = peakOf(samples, 0, samples.size());
        EXPECT_LE(peak, CeilingSample) << clipNames[c];
        EXPECT_GT(peak, 32767 / 100) << clipNames[c] << " is all but silent";
    }
}

// Music and effects sit within a few LU of each other as they are heard: no effect of play or
// the tally is more than 3 LU under the loudest loop's integrated loudness, and the big moments
// stand 3 LU above it.
TEST(SoundClips, MusicAndEffectsSitWithinAFewLoudnessUnits) {
    auto signalOf = [](Clip clip) {
        synth::Signal signal;
        for (int16_t s : render(clip)) {
            signal.push_back(s / 32768.0);
        }
        return signal;
    };
    double music = -70.0;
    for (const LoopLength& loop : LoopLengths) {
        music = std::max(music, loudness::integrated(signalOf(loop.clip), true));
    }
    for (Clip effect :
         {Clip::Split3, Clip::Burst3, Clip::Vanish3, Clip::Resist3, Clip::Combo1, Clip::Tally1}) {
        EXPECT_GE(loudness::momentaryMax(signalOf(effect)), music - 3.0) << nameOf(effect);
    }
    for (Clip moment : {Clip::Crash, Clip::StageClear, Clip::GameOver}) {
        EXPECT_GE(loudness::momentaryMax(signalOf(moment)), music + 3.0) << nameOf(moment);
    }
}

TEST(SoundClips, NoClipCarriesAnOffset) {
    for (int c = 0; c < ClipCount; ++c) {
        const std::vector<int16_t>& samples = render(static_cast<Clip>(c));
        double sum = 0.0;
        for (int16_t s : samples) {
            sum += s;
        }
        // Within 0.2 % of full scale.
        EXPECT_LE(std::abs(sum / static_cast<double>(samples.size())), 65.0) << clipNames[c];
    }
}

// An effect starts and ends on silence and eases in and out: nothing louder than a tenth of
// full scale in its first and last half millisecond.
TEST(SoundClips, EffectsStartAndEndWithoutAClick) {
    constexpr size_t Edge = Rate / 2000;
    for (int c = 0; c < ClipCount; ++c) {
        if (isMusic(static_cast<Clip>(c))) {
            continue;
        }
        const std::vector<int16_t>& s = render(static_cast<Clip>(c));
        EXPECT_EQ(s.front(), 0) << clipNames[c];
        EXPECT_EQ(s.back(), 0) << clipNames[c];
        EXPECT_LE(peakOf(s, 0, Edge), 3277) << clipNames[c];
        EXPECT_LE(peakOf(s, s.size() - Edge, s.size()), 3277) << clipNames[c];
    }
}

// Played round and round, the step from the last sample to the first is no bigger than the
// steps inside the loop.
TEST(SoundClips, LoopsHaveNoSeam) {
    for (const LoopLength& each : LoopLengths) {
        const Clip loop = each.clip;
        const std::vector<int16_t>& s = render(loop);
        int largestStep = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
        }
        EXPECT_LE(std::abs(s.front() - s.back()), largestStep) << nameOf(loop);
        EXPECT_LE(std::abs(s.front() - s.back()), 32767 / 50) << nameOf(loop);
    }
}

// The four outcomes of a hit sound clearly different at every ring size: their brightness
// (zero crossings) differs by a quarter or more between any two, and only the vanishing ring
// swells before it fades.
TEST(SoundClips, RingOutcomesAreToldApart) {
    constexpr Clip Families[] = {Clip::Split1, Clip::Burst1, Clip::Vanish1, Clip::Resist1};
    for (int size = 1; size <= RingSizes; ++size) {
        double rates[4];
        for (int f = 0; f < 4; ++f) {
            const Clip clip = clipOfSize(Families[f], size);
            rates[f] = zeroCrossingsPerSecond(render(clip));
            const double loudest = loudestAt(render(clip));
            if (Families[f] == Clip::Vanish1) {
                EXPECT_GE(loudest, 0.05) << nameOf(clip);
            } else {
                EXPECT_LE(loudest, 0.03) << nameOf(clip);
            }
        }
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                const double ratio = std::max(rates[a], rates[b]) / std::min(rates[a], rates[b]);
                EXPECT_GE(ratio, 1.25) << nameOf(clipOfSize(Families[a], size)) << " and "
                                       << nameOf(clipOfSize(Families[b], size));
            }
        }
    }
}

// Bigger rings sound lower, in every family: the pitch under the hiss, counted as zero crossings
// after two low-passes at 1.2 kHz (the split's noise burst is the same at every size, and with
// band-limited squares it outweighs a step of pitch in the plain count).
TEST(SoundClips, RingSoundsFallWithSize) {
    auto pitchOf = [](Clip clip) {
        synth::Signal s(render(clip).begin(), render(clip).end());
        synth::lowPass(s, 1200.0);
        synth::lowPass(s, 1200.0);
        int crossings = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            crossings += (s[i - 1] < 0.0) != (s[i] < 0.0) ? 1 : 0;
        }
        return static_cast<double>(crossings) * Rate / static_cast<double>(s.size());
    };
    for (Clip family : {Clip::Split1, Clip::Burst1, Clip::Vanish1, Clip::Resist1}) {
        for (int size = 1; size < RingSizes; ++size) {
            EXPECT_GT(pitchOf(clipOfSize(family, size)), pitchOf(clipOfSize(family, size + 1)))
                << nameOf(clipOfSize(family, size));
        }
    }
}

// Each tenth of a chain and each row of the tally sounds higher than the one before.
TEST(SoundClips, StepsClimb) {
    struct Steps {
        Clip first;
        int count;
    };
    for (const Steps steps : {Steps{Clip::Combo1, ComboSteps}, Steps{Clip::Tally1, TallySteps}}) {
        for (int i = 0; i + 1 < steps.count; ++i) {
            const Clip low = static_cast<Clip>(static_cast<int>(steps.first) + i);
            const Clip high = static_cast<Clip>(static_cast<int>(steps.first) + i + 1);
            EXPECT_GT(zeroCrossingsPerSecond(render(high)), zeroCrossingsPerSecond(render(low)))
                << nameOf(high);
        }
    }
}

// The build wrote exactly what the recipes render here, in another process, so rendering is
// the same every time; and the game's reader gets the samples back.
TEST(SoundClips, BuiltFilesHoldTheRenderedSamples) {
    for (int c = 0; c < ClipCount; ++c) {
        const std::filesystem::path path =
            std::filesystem::path(RINGS_RUN_DIR "/sound") / (std::string(clipNames[c]) + ".wav");
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.is_open()) << path;
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        const std::vector<int16_t> samples = renderClip(static_cast<Clip>(c));
        EXPECT_EQ(bytes, wavBytes(samples)) << path;
        EXPECT_EQ(render(static_cast<Clip>(c)), samples) << path;
    }
}

// The synthesizer's own sine and exponential against values known by heart.
TEST(SoundSynth, MathematicsAgreeWithKnownValues) {
    struct Case {
        double value;
        double expected;
    };
    const Case sines[] = {{0.0, 0.0},      {0.25, 1.0},   {0.5, 0.0}, {0.75, -1.0},
                          {1.0 / 12, 0.5}, {-0.25, -1.0}, {3.25, 1.0}};
    for (const Case& c : sines) {
        EXPECT_NEAR(synth::sineOfTurns(c.value), c.expected, 1e-9) << c.value;
    }
    const Case exps[] = {{0.0, 1.0},
                         {1.0, 2.718281828459045},
                         {-1.0, 0.36787944117144233},
                         {10.0, 22026.465794806718}};
    for (const Case& c : exps) {
        EXPECT_NEAR(synth::expOf(c.value) / c.expected, 1.0, 1e-12) << c.value;
    }
    EXPECT_NEAR(synth::logOf(2.718281828459045), 1.0, 1e-12);
    EXPECT_NEAR(synth::logOf(0.001), -6.907755278982137, 1e-12);
    EXPECT_NEAR(synth::noteHz(12), 880.0, 1e-9);
    EXPECT_NEAR(synth::noteHz(-9), 261.6255653005986, 1e-9); // middle C
    EXPECT_NEAR(synth::decibels(-20), 0.1, 1e-12);
}

// The oscillators make no alias: a steady triangle, square or saw keeps all but -80 dB of its
// energy on its own harmonics, from a bass to the top of a chain's climb (worked out on the
// spectrum, not the recipe). Their steps softened over a sample (polyBLEP) left -23 to -46 dB.
TEST(SoundSynth, OscillatorsFoldNothingBack) {
    struct Case {
        synth::Wave wave;
        double hz;
    };
    const Case cases[] = {
        {synth::Wave::Square, 1318.5}, {synth::Wave::Saw, 1318.5}, {synth::Wave::Triangle, 1318.5},
        {synth::Wave::Square, 3520.0}, {synth::Wave::Saw, 110.0},  {synth::Wave::Saw, 5274.0},
    };
    for (const Case& c : cases) {
        EXPECT_LE(aliasDb(c.wave, c.hz), -80.0) << static_cast<int>(c.wave) << " at " << c.hz;
    }
}

// The bright clips keep nothing above 18 kHz but the 16-bit rounding: the chain's climbs, GO and
// the game over, which had -25 to -36 dB of their energy up to 24 kHz.
TEST(SoundClips, BrightClipsStopAtEighteenKilohertz) {
    for (Clip clip : {Clip::Combo1, Clip::Combo4, Clip::Combo8, Clip::Go, Clip::GameOver}) {
        EXPECT_LE(energyAboveDb(render(clip), 18000.0), -60.0) << nameOf(clip);
    }
}
