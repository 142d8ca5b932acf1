// The mixer with made-up clips whose samples are known: voices and their stealing, the music
// loops keeping their place, volume and mute, the limiter, another output rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sound/mixer.h"

namespace {

// -1.2 dBFS of 32767: -1 dBTP less a margin for the peaks between samples.
constexpr int CeilingSample = 28539;
// The limiter looks this many frames ahead: a clip's sample i comes out at frame i + 35.
constexpr int Late = 35;

// A clip that holds one value throughout.
struct Level {
    explicit Level(int16_t value, uint32_t length = 48000) : samples(length, value) {}
    ClipView view() const {
        return ClipView{samples.data(), static_cast<uint32_t>(samples.size())};
    }
    std::vector<int16_t> samples;
};

// The left channel of `frames` mixed frames; the right must be the same.
std::vector<int> mixLeft(Mixer& mixer, int frames) {
    std::vector<int16_t> stereo(static_cast<size_t>(2 * frames));
    mixer.mix(stereo.data(), frames);
    std::vector<int> left;
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]) << i;
        left.push_back(stereo[2 * i]);
    }
    return left;
}

int busyVoices(const Mixer& mixer) {
    int busy = 0;
    for (int v = 0; v < Mixer::Voices; ++v) {
        busy += mixer.voiceSound(v) != -1 ? 1 : 0;
    }
    return busy;
}

constexpr VoicePolicy Shot{3, 0};
constexpr VoicePolicy Effect{4, 1};
constexpr VoicePolicy Moment{1, 3};
constexpr int ShotSound = 0;

} // namespace

// Sixteen different sounds play at once and add up.
TEST(Mixer, SixteenVoicesSum) {
    Mixer mixer;
    Level clip(100);
    for (int sound = 1; sound <= Mixer::Voices; ++sound) {
        mixer.play(sound, clip.view(), Effect);
    }
    EXPECT_EQ(busyVoices(mixer), 16);
    const std::vector<int> out = mixLeft(mixer, Late + 10);
    EXPECT_EQ(out[Late - 1], 0) << "still ahead in the limiter";
    EXPECT_NEAR(out[Late + 5], 1600, 1);
}

// The shot takes the place of its own oldest voice once it has its three, and never that of
// another effect, even with every voice busy.
TEST(Mixer, RepeatedShotStealsOnlyItsOwnOldestVoice) {
    struct Case {
        const char* what;
        int otherEffects; // playing before the shots
        int shots;
        int expectedShots;
        int expectedOthers;
    };
    const Case cases[] = {
        {"a few shots", 0, 2, 2, 0},           {"more shots than their voices", 0, 7, 3, 0},
        {"shots among effects", 10, 5, 3, 10}, {"every voice taken by effects", 16, 4, 0, 16},
        {"one voice left", 15, 4, 1, 15},
    };
    Level clip(10);
    for (const Case& c : cases) {
        Mixer mixer;
        for (int i = 0; i < c.otherEffects; ++i) {
            mixer.play(100 + i, clip.view(), Effect);
        }
        for (int i = 0; i < c.shots; ++i) {
            mixer.play(ShotSound, clip.view(), Shot);
        }
        EXPECT_EQ(mixer.playingCount(ShotSound), c.expectedShots) << c.what;
        int others = 0;
        for (int v = 0; v < Mixer::Voices; ++v) {
            others += mixer.voiceSound(v) >= 100 ? 1 : 0;
        }
        EXPECT_EQ(others, c.expectedOthers) << c.what;
    }
}

// The voices left after seven shots are the three latest: each new one replaced the oldest.
TEST(Mixer, StolenShotVoiceIsTheOldest) {
    Mixer mixer;
    Level clip(10);
    for (int i = 0; i < 7; ++i) {
        mixer.play(ShotSound, clip.view(), Shot);
    }
    std::vector<uint64_t> starts;
    for (int v = 0; v < Mixer::Voices; ++v) {
        if (mixer.voiceSound(v) == ShotSound) {
            starts.push_back(mixer.voiceStart(v));
        }
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<uint64_t>{5, 6, 7}));
}

// A big moment may take the oldest voice of a lesser sound when all are busy; an effect of the
// same standing finds none to take.
TEST(Mixer, HigherPriorityTakesTheOldestLesserVoice) {
    Mixer mixer;
    Level clip(10);
    for (int i = 0; i < Mixer::Voices; ++i) {
        mixer.play(100 + i, clip.view(), Effect);
    }
    mixer.play(200, clip.view(), Effect);
    EXPECT_EQ(mixer.playingCount(200), 0);
    mixer.play(300, clip.view(), Moment);
    EXPECT_EQ(mixer.playingCount(300), 1);
    EXPECT_EQ(mixer.playingCount(100), 0) << "the oldest effect gave way";
    EXPECT_EQ(busyVoices(mixer), 16);
}

// A voice ends with its clip and frees itself.
TEST(Mixer, VoiceEndsWithItsClip) {
    Mixer mixer;
    Level clip(1000, 100);
    mixer.play(1, clip.view(), Effect);
    const std::vector<int> out = mixLeft(mixer, Late + 120);
    EXPECT_NEAR(out[Late + 99], 1000, 1);
    EXPECT_EQ(out[Late + 100], 0);
    EXPECT_EQ(busyVoices(mixer), 0);
}

// A loop left for another keeps its place and goes on from there when it comes back.
TEST(Mixer, MusicLoopsResumeWhereTheyWere) {
    Mixer mixer;
    Level menu(100, 48000);
    Level play(200, 48000);
    mixer.playMusic(0, menu.view());
    mixLeft(mixer, 10000);
    EXPECT_EQ(mixer.musicPosition(0), 10000u);
    mixer.playMusic(1, play.view());
    mixLeft(mixer, 5000); // the menu fades out over about 20 ms (960 frames), then rests
    EXPECT_NEAR(mixer.musicPosition(0), 10000 + 960, 2);
    EXPECT_EQ(mixer.musicPosition(1), 5000u);
    mixer.playMusic(0, menu.view());
    mixLeft(mixer, 1000);
    EXPECT_NEAR(mixer.musicPosition(0), 10960 + 1000, 4);
    mixer.stopMusic();
    mixLeft(mixer, 2000);
    EXPECT_NEAR(mixer.musicPosition(0), 11960 + 960, 6);
}

// Music wraps round its loop without a gap.
TEST(Mixer, MusicLoops) {
    Mixer mixer;
    Level loop(300, 1000);
    mixer.playMusic(0, loop.view());
    const std::vector<int> out = mixLeft(mixer, 3000);
    EXPECT_EQ(mixer.musicPosition(0), 0u);
    for (int i = 960 + Late; i < 3000; ++i) {
        ASSERT_NEAR(out[i], 300, 1) << i;
    }
}

// Volume follows its square; mute silences; both change smoothly, never in one step.
TEST(Mixer, VolumeAndMute) {
    struct Case {
        int volume;
        bool muted;
        int expected; // of a held 10000
    };
    const Case cases[] = {{100, false, 9999}, {50, false, 2500}, {10, false, 100},  {0, false, 0},
                          {100, true, 0},     {-5, false, 0},    {130, false, 9999}};
    Level clip(10000, 48000);
    for (const Case& c : cases) {
        Mixer mixer;
        mixer.setVolume(c.volume);
        mixer.setMuted(c.muted);
        mixer.play(1, clip.view(), Effect);
        const std::vector<int> out = mixLeft(mixer, 100);
        EXPECT_NEAR(out[50], c.expected, 1) << c.volume << (c.muted ? " muted" : "");
    }
    Mixer mixer;
    mixer.play(1, clip.view(), Effect);
    mixLeft(mixer, 100);
    mixer.setMuted(true);
    EXPECT_TRUE(mixer.muted());
    std::vector<int> out = mixLeft(mixer, 1000);
    for (size_t i = 1; i < out.size(); ++i) {
        ASSERT_LE(std::abs(out[i] - out[i - 1]), 30) << "a step in the fade at " << i;
    }
    EXPECT_EQ(out.back(), 0);
    mixer.setMuted(false);
    out = mixLeft(mixer, 1000);
    EXPECT_NEAR(out.back(), 9999, 1);
}

// However many loud sounds pile up, the output stays at or below -1 dBFS.
TEST(Mixer, LimiterKeepsTheSumBelowTheCeiling) {
    Mixer mixer;
    Level loud(30000, 4800);
    Level music(20000, 48000);
    mixer.playMusic(0, music.view());
    for (int sound = 0; sound < Mixer::Voices; ++sound) {
        mixer.play(sound, loud.view(), Effect);
    }
    const std::vector<int> out = mixLeft(mixer, 48000);
    int peak = 0;
    for (int v : out) {
        peak = std::max(peak, std::abs(v));
    }
    EXPECT_LE(peak, CeilingSample);
    EXPECT_GT(peak, CeilingSample - 100) << "the limiter holds the level, not silence";
    // Once the pile has ended, the gain comes back for the music alone.
    EXPECT_NEAR(out.back(), 20000, 200);
}

// Between the samples too: a 12 kHz sine (four samples a turn) taken at 45 degrees has samples
// of 0.7071 of its height, so samples of 26000 mean a wave that peaks at 36770, over full scale.
// Held under -1.2 dBFS on its peaks, its samples come out at most 28539 x 0.7071 = 20180; the
// same wave at a third of the height is left as it is.
TEST(Mixer, LimiterHoldsThePeaksBetweenTheSamples) {
    struct Case {
        int16_t sample;
        int lowest;
        int highest;
    };
    const Case cases[] = {{26000, 19000, 20180}, {8667, 8666, 8667}};
    for (const Case& c : cases) {
        std::vector<int16_t> wave;
        for (int i = 0; i < 48000; ++i) {
            wave.push_back(static_cast<int16_t>(i % 4 < 2 ? c.sample : -c.sample));
        }
        Mixer mixer;
        mixer.play(1, ClipView{wave.data(), static_cast<uint32_t>(wave.size())}, Effect);
        const std::vector<int> out = mixLeft(mixer, 48000);
        int peak = 0;
        for (size_t i = 24000; i < out.size(); ++i) {
            peak = std::max(peak, std::abs(out[i]));
        }
        EXPECT_LE(peak, c.highest) << c.sample;
        EXPECT_GE(peak, c.lowest) << c.sample;
    }
}

// A voice's place between the speakers keeps its power (the squares of the two gains add up to
// 2, worked out as 2 cos^2 + 2 sin^2 of the angle), its speed shortens or stretches it, and its
// gain scales it.
TEST(Mixer, AVoiceHasItsPlaceItsSpeedAndItsGain) {
    struct Case {
        VoiceShape shape;
        int left;
        int right;
        int lastFrame; // the last output frame that still sounds
    };
    // pan 0.5: an angle of 3/8 of a half turn; sqrt 2 cos 67.5 = 0.5412, sqrt 2 sin 67.5 = 1.3066
    const Case cases[] = {
        {{0.0, 1.0, 1.0}, 1000, 1000, 999},  {{-1.0, 1.0, 1.0}, 1414, 0, 999},
        {{1.0, 1.0, 1.0}, 0, 1414, 999},     {{0.5, 1.0, 1.0}, 541, 1307, 999},
        {{-0.5, 1.0, 0.5}, 653, 271, 999},   {{0.0, 2.0, 1.0}, 1000, 1000, 499},
        {{0.0, 0.5, 1.0}, 1000, 1000, 1999},
    };
    Level clip(1000, 1000);
    for (const Case& c : cases) {
        Mixer mixer;
        mixer.play(1, clip.view(), Effect, c.shape);
        std::vector<int16_t> stereo(2 * static_cast<size_t>(Late + 2100));
        mixer.mix(stereo.data(), Late + 2100);
        EXPECT_NEAR(stereo[2 * (Late + 100)], c.left, 1) << c.shape.pan << " " << c.shape.speed;
        EXPECT_NEAR(stereo[2 * (Late + 100) + 1], c.right, 1) << c.shape.pan;
        const int last = Late + c.lastFrame;
        EXPECT_NE(stereo[2 * last] + stereo[2 * last + 1], 0) << c.shape.speed;
        EXPECT_EQ(stereo[2 * (last + 1)] + stereo[2 * (last + 1) + 1], 0) << c.shape.speed;
    }
}

// At 44.1 kHz a clip lasts as long as at 48 kHz: 48000 clip samples take 44100 frames.
TEST(Mixer, OtherOutputRateKeepsTheDuration) {
    Mixer mixer(44100);
    Level clip(1000, 48000);
    mixer.play(1, clip.view(), Effect);
    const std::vector<int> out = mixLeft(mixer, Late + 44200);
    EXPECT_NE(out[Late + 44098], 0);
    EXPECT_EQ(out[Late + 44101], 0);
}

// A missing clip is no sound, not a fault.
TEST(Mixer, EmptyClipsAreIgnored) {
    Mixer mixer;
    mixer.play(1, ClipView{}, Effect);
    mixer.playMusic(0, ClipView{});
    mixer.playMusic(7, ClipView{});
    EXPECT_EQ(busyVoices(mixer), 0);
    const std::vector<int> out = mixLeft(mixer, 100);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0);
}
