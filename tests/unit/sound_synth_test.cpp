// The generated sounds: every clip within its length, at or below -1 dBFS, with no offset and
// no click at either end, loops without a seam, ring sounds told apart and pitched by size, and
// the same bytes every time (the files the build wrote included).
#include <gtest/gtest.h>

#include <algorithm>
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

// A stage's bed and lead play together from the stage's start; the pair is back where it began
// only after a whole number of both, 8 x 13 = 104 bars (199.68 s): a stage played for three
// minutes never hears its music repeat. And no two groups share a bed or a lead.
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

// Bigger rings sound lower, in every family.
TEST(SoundClips, RingSoundsFallWithSize) {
    for (Clip family : {Clip::Split1, Clip::Burst1, Clip::Vanish1, Clip::Resist1}) {
        for (int size = 1; size < RingSizes; ++size) {
            EXPECT_GT(zeroCrossingsPerSecond(render(clipOfSize(family, size))),
                      zeroCrossingsPerSecond(render(clipOfSize(family, size + 1))))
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
