// The generator's loudness meter against libebur128 on the game's own clips, and the levels the
// clips come out at, measured by libebur128 alone: a crash is the loudest moment of play, a shot
// among the quietest, and the music sits under the effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "built_sounds.h"
#include "platform/sound/sound_clips.h"
#include "sound/loudness.h"

#ifdef RINGS_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace {

#ifdef RINGS_HAVE_EBUR128
// A mono clip as libebur128 hears it played on both channels alike, with 400 ms of silence
// after it so that a short clip fills a block; the loudest momentary reading, polled every 10 ms,
// or the integrated loudness.
struct Reading {
    double integrated;
    double momentaryMax;
};

// The clip followed by 400 ms of silence, as the meters take it.
std::vector<double> padded(const std::vector<int16_t>& clip) {
    std::vector<double> samples;
    for (int16_t s : clip) {
        samples.push_back(s / 32768.0);
    }
    samples.resize(samples.size() + 19200, 0.0);
    return samples;
}

Reading readingOf(const std::vector<int16_t>& clip) {
    const std::vector<double> samples = padded(clip);
    ebur128_state* state = ebur128_init(1, 48000, EBUR128_MODE_I | EBUR128_MODE_M);
    ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    Reading r{-HUGE_VAL, -HUGE_VAL};
    for (size_t at = 0; at + 480 <= samples.size(); at += 480) {
        ebur128_add_frames_double(state, &samples[at], 480);
        double m = -HUGE_VAL;
        if (at + 480 >= 19200 && ebur128_loudness_momentary(state, &m) == EBUR128_SUCCESS) {
            r.momentaryMax = std::max(r.momentaryMax, m);
        }
    }
    ebur128_destroy(&state);
    state = ebur128_init(1, 48000, EBUR128_MODE_I);
    ebur128_set_channel(state, 0, EBUR128_DUAL_MONO);
    ebur128_add_frames_double(state, samples.data(), samples.size());
    ebur128_loudness_global(state, &r.integrated);
    ebur128_destroy(&state);
    return r;
}
#endif

} // namespace

// Integrated loudness of clips long enough for several blocks, both meters on the same samples:
// within a hundredth of an LU.
TEST(Loudness, TheGeneratorsMeterAgreesWithLibebur128) {
#ifndef RINGS_HAVE_EBUR128
    GTEST_SKIP() << "libebur128-dev is not installed";
#else
    for (Clip clip : {Clip::Crash, Clip::StageClear, Clip::GameOver, Clip::NewBest, Clip::MenuMusic,
                      Clip::StageBed2, Clip::StageLead3}) {
        const std::vector<int16_t> samples = builtClip(clip);
        const std::vector<double> both = padded(samples);
        const double ours = loudness::integrated(synth::Signal(both.begin(), both.end()), false);
        EXPECT_NEAR(ours, readingOf(samples).integrated, 0.01) << clipNames[static_cast<int>(clip)];
    }
#endif
}

// What a player hears of each effect of play, by libebur128's momentary loudness: nothing is
// louder than a crash, and the shot, heard five times a second, is among the three quietest.
TEST(Loudness, ACrashIsTheLoudestOfPlayAndAShotAmongTheQuietest) {
#ifndef RINGS_HAVE_EBUR128
    GTEST_SKIP() << "libebur128-dev is not installed";
#else
    std::vector<std::pair<double, Clip>> heard;
    for (int c = 0; c < ClipCount; ++c) {
        const Clip clip = static_cast<Clip>(c);
        if (isMusic(clip) || clip == Clip::Cursor || clip == Clip::Confirm ||
            (clip >= Clip::Tally1 && clip <= Clip::NewBest)) {
            continue; // the menus' sounds
        }
        heard.emplace_back(readingOf(builtClip(clip)).momentaryMax, clip);
    }
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard.back().second, Clip::Crash)
        << clipNames[static_cast<int>(heard.back().second)] << " at " << heard.back().first;
    const auto shot = std::find_if(heard.begin(), heard.end(),
                                   [](const auto& h) { return h.second == Clip::Shot; });
    EXPECT_LT(shot - heard.begin(), 3) << "the shot at " << shot->first << " LUFS";
#endif
}
