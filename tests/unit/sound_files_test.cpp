// Reading the sound files, loading the bank from a directory, and which clip each cue plays.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sound/frame_sound.h"
#include "platform/sound/sound_bank.h"
#include "platform/sound/sound_events.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/wav_reader.h"

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void tag(std::vector<uint8_t>& out, const char* name) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(name[i]));
    }
}

struct Format {
    uint32_t code = 1;
    uint32_t channels = 1;
    uint32_t rate = 48000;
    uint32_t bits = 16;
};

std::vector<uint8_t> fmtChunk(const Format& f) {
    std::vector<uint8_t> out;
    tag(out, "fmt ");
    put(out, 16, 4);
    put(out, f.code, 2);
    put(out, f.channels, 2);
    put(out, f.rate, 4);
    put(out, f.rate * f.channels * f.bits / 8, 4);
    put(out, f.channels * f.bits / 8, 2);
    put(out, f.bits, 2);
    return out;
}

std::vector<uint8_t> chunk(const char* name, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    tag(out, name);
    put(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 == 1) {
        out.push_back(0);
    }
    return out;
}

// Samples 1, -2, 32767, -32768 as little-endian bytes.
const std::vector<uint8_t> FourSamples = {1, 0, 0xFE, 0xFF, 0xFF, 0x7F, 0x00, 0x80};

std::vector<uint8_t> riff(std::vector<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> body;
    tag(body, "WAVE");
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    std::vector<uint8_t> out;
    tag(out, "RIFF");
    put(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace

TEST(WavReader, ReadsTheGamesFormatAndRefusesTheRest) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error; // nullptr: read
    };
    std::vector<uint8_t> truncated = riff({fmtChunk({}), chunk("data", FourSamples)});
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> huge = riff({fmtChunk({})});
    tag(huge, "data");
    put(huge, 0xFFFFFFFFu, 4);
    const Case cases[] = {
        {"plain", riff({fmtChunk({}), chunk("data", FourSamples)}), nullptr},
        {"other chunks first, one of odd length",
         riff({chunk("LIST", {1, 2, 3}), fmtChunk({}), chunk("fact", {0, 0, 0, 0}),
               chunk("data", FourSamples)}),
         nullptr},
        {"not RIFF", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, "not a WAV file"},
        {"too short", {'R', 'I', 'F', 'F'}, "not a WAV file"},
        {"44.1 kHz", riff({fmtChunk({1, 1, 44100, 16}), chunk("data", FourSamples)}),
         "not 16-bit mono PCM at 48000 Hz"},
        {"stereo", riff({fmtChunk({1, 2, 48000, 16}), chunk("data", FourSamples)}),
         "not 16-bit mono PCM at 48000 Hz"},
        {"8-bit", riff({fmtChunk({1, 1, 48000, 8}), chunk("data", FourSamples)}),
         "not 16-bit mono PCM at 48000 Hz"},
        {"floating point", riff({fmtChunk({3, 1, 48000, 16}), chunk("data", FourSamples)}),
         "not 16-bit mono PCM at 48000 Hz"},
        {"data before format", riff({chunk("data", FourSamples), fmtChunk({})}),
         "sound data before its format"},
        {"no data", riff({fmtChunk({})}), "no sound data"},
        {"no format", riff({chunk("LIST", {1, 2})}), "no format chunk"},
        {"cut short", truncated, "truncated"},
        {"a length past the end", huge, "truncated"},
    };
    for (const Case& c : cases) {
        std::vector<int16_t> samples;
        std::string error;
        const bool read = decodeWav(c.bytes.data(), c.bytes.size(), samples, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(read) << c.what << ": " << error;
            EXPECT_EQ(samples, (std::vector<int16_t>{1, -2, 32767, -32768})) << c.what;
        } else {
            EXPECT_FALSE(read) << c.what;
            EXPECT_EQ(error, c.error) << c.what;
        }
    }
}

// A directory missing one file: that clip stays silent, the rest load, and the line names it.
TEST(SoundBank, LoadsWhatItCanAndNamesWhatItCannot) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("rings-bank-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::vector<uint8_t> good = riff({fmtChunk({}), chunk("data", FourSamples)});
    for (int i = 0; i < ClipCount; ++i) {
        if (static_cast<Clip>(i) == Clip::Crash) {
            continue;
        }
        std::ofstream out(dir / (std::string(clipNames[i]) + ".wav"), std::ios::binary);
        const bool damaged = static_cast<Clip>(i) == Clip::Go;
        out.write(reinterpret_cast<const char*>(good.data()),
                  static_cast<std::streamsize>(damaged ? 10 : good.size()));
    }
    SoundBank bank;
    std::string error;
    EXPECT_FALSE(bank.load(dir.string(), error));
    // The file is named as the game spells it: the directory, a slash, the clip's name.
    EXPECT_EQ(error, dir.string() + "/crash.wav: no such file");
    EXPECT_EQ(bank.clip(Clip::Crash).length, 0u);
    EXPECT_EQ(bank.clip(Clip::Go).length, 0u);
    EXPECT_EQ(bank.clip(Clip::Shot).length, 4u);
    EXPECT_EQ(bank.clip(Clip::StageLead4).length, 4u);
    fs::remove_all(dir);
}

namespace {

namespace fs = std::filesystem;

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A clip whose header is sound and says it holds `dataBytes` of samples, made that long as a
// sparse file, so a huge clip costs no disk.
void writeLongClip(const fs::path& path, uint32_t dataBytes) {
    std::vector<uint8_t> header = riff({fmtChunk({})});
    tag(header, "data");
    put(header, dataBytes, 4);
    const uint32_t riffLength = static_cast<uint32_t>(header.size()) - 8 + dataBytes;
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<uint8_t>(riffLength >> (8 * i));
    }
    writeBytes(path, header);
    fs::resize_file(path, header.size() + dataBytes);
}

} // namespace

// Whatever stands in a clip's place, the bank is read without throwing, blocking or reading more
// than a clip can need: that clip stays silent, the line names it with the reason, the rest play.
TEST(SoundBank, RefusesWhatIsNotASoundFileWithoutHangingOrThrowing) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& clip);
        const char* reason; // nullptr: the clip loads
        uint32_t length;    // samples loaded when it does
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& clip) { fs::create_directory(clip); },
         "not a regular file", 0},
        {"a FIFO", [](const fs::path& clip) { ASSERT_EQ(::mkfifo(clip.c_str(), 0644), 0); },
         "not a regular file", 0},
        {"a link to /dev/zero", [](const fs::path& clip) { fs::create_symlink("/dev/zero", clip); },
         "not a regular file", 0},
        {"a dangling link", [](const fs::path& clip) { fs::create_symlink("nowhere.wav", clip); },
         "no such file", 0},
        // 100 MB of valid samples is over half an hour of mono: no clip of the game's is that.
        {"a valid clip of 100 MB", [](const fs::path& clip) { writeLongClip(clip, 100u << 20); },
         "file too large", 0},
        {"100 MB of garbage",
         [](const fs::path& clip) {
             writeBytes(clip, {'n', 'o', 'i', 's', 'e'});
             fs::resize_file(clip, 100u << 20);
         },
         "file too large", 0},
        {"garbage",
         [](const fs::path& clip) {
             writeBytes(clip, {'n', 'o', 'i', 's', 'e'});
         },
         "not a WAV file", 0},
        // Thirty seconds of mono (1 440 000 samples), longer than any clip made today, loads.
        {"a valid clip of 30 s", [](const fs::path& clip) { writeLongClip(clip, 2880000); },
         nullptr, 1440000},
    };
    const std::vector<uint8_t> good = riff({fmtChunk({}), chunk("data", FourSamples)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir =
            fs::temp_directory_path() / ("rings-bank-damaged-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (int i = 0; i < ClipCount; ++i) {
            if (static_cast<Clip>(i) != Clip::Shot) {
                writeBytes(dir / (std::string(clipNames[i]) + ".wav"), good);
            }
        }
        c.make(dir / "shot.wav");
        SoundBank bank;
        std::string error;
        EXPECT_EQ(bank.load(dir.string(), error), c.reason == nullptr);
        if (c.reason != nullptr) {
            EXPECT_EQ(error, (dir / "shot.wav").string() + ": " + c.reason);
        }
        EXPECT_EQ(bank.clip(Clip::Shot).length, c.length);
        EXPECT_EQ(bank.clip(Clip::Crash).length, 4u);
        EXPECT_EQ(bank.clip(Clip::StageLead4).length, 4u);
        fs::remove_all(dir);
    }
}

TEST(SoundPlayer, EachCuePlaysItsClip) {
    struct Case {
        SoundCue cue;
        Clip clip;
    };
    const Case cases[] = {
        {{SoundEvent::Shot, 0}, Clip::Shot},
        {{SoundEvent::Split, 5}, Clip::Split5},
        {{SoundEvent::Split, 3}, Clip::Split3},
        {{SoundEvent::Burst, 2}, Clip::Burst2},
        {{SoundEvent::Vanish, 4}, Clip::Vanish4},
        {{SoundEvent::Resist, 1}, Clip::Resist1},
        {{SoundEvent::SparkHit, 0}, Clip::SparkHit},
        {{SoundEvent::Crash, 0}, Clip::Crash},
        {{SoundEvent::Ready, 0}, Clip::Ready},
        {{SoundEvent::Go, 0}, Clip::Go},
        {{SoundEvent::StageClear, 0}, Clip::StageClear},
        {{SoundEvent::GameOver, 0}, Clip::GameOver},
        {{SoundEvent::Combo, 10}, Clip::Combo1},
        {{SoundEvent::Combo, 30}, Clip::Combo3},
        {{SoundEvent::Combo, 80}, Clip::Combo8},
        {{SoundEvent::Combo, 250}, Clip::Combo8}, // the top step holds
        {{SoundEvent::Cursor, 0}, Clip::Cursor},
        {{SoundEvent::Confirm, 0}, Clip::Confirm},
        {{SoundEvent::TallyRow, 1}, Clip::Tally1},
        {{SoundEvent::TallyRow, 6}, Clip::Tally6},
        {{SoundEvent::NewBest, 0}, Clip::NewBest},
    };
    for (const Case& c : cases) {
        Clip clip{};
        ASSERT_TRUE(clipForCue(c.cue, clip)) << soundName(c.cue);
        EXPECT_EQ(clip, c.clip) << soundName(c.cue);
    }
    Clip clip{};
    EXPECT_FALSE(clipForCue({SoundEvent::MenuMusic, 0}, clip));
    EXPECT_FALSE(clipForCue({SoundEvent::PlayMusic, 0}, clip));
}

// Where a cue sounds follows its x: the left edge half way to the left speaker, the middle in
// the middle, the right edge half way right, a cue of no place in the middle. The fast repeaters
// change a little from one playing to the next, five in turn; the rest never do.
TEST(SoundPlayer, EffectsSitByTheirPlaceAndRepeatersVaryInTurn) {
    struct Place {
        int16_t x;
        double pan;
    };
    const Place places[] = {{0, -0.5}, {160, -0.25}, {320, 0.0}, {640, 0.5}, {NoPlace, 0.0}};
    for (const Place& p : places) {
        const SoundCue cue{SoundEvent::Split, 3, p.x};
        EXPECT_DOUBLE_EQ(shapeOf(cue, Clip::Split3, 0).pan, p.pan) << p.x;
    }
    // 10^(-0.8/20), 10^(-0.4/20), 10^(-1.2/20), 10^(-0.2/20), as the table rounds them.
    const double gains[] = {1.0, 0.912, 0.955, 0.871, 0.977, 1.0};
    const double speeds[] = {1.0, 1.012, 0.988, 1.006, 0.994, 1.0};
    for (uint32_t playing = 0; playing < 6; ++playing) {
        for (Clip clip : {Clip::Shot, Clip::Resist2, Clip::SparkHit}) {
            const VoiceShape shape = shapeOf({SoundEvent::Shot, 0, 320}, clip, playing);
            EXPECT_DOUBLE_EQ(shape.gain, gains[playing]) << clipNames[static_cast<int>(clip)];
            EXPECT_DOUBLE_EQ(shape.speed, speeds[playing]) << playing;
        }
        for (Clip clip : {Clip::Crash, Clip::Combo3, Clip::Cursor, Clip::StageClear}) {
            const VoiceShape shape = shapeOf({SoundEvent::Crash, 0, 320}, clip, playing);
            EXPECT_DOUBLE_EQ(shape.gain, 1.0) << clipNames[static_cast<int>(clip)];
            EXPECT_DOUBLE_EQ(shape.speed, 1.0) << clipNames[static_cast<int>(clip)];
        }
    }
}

// The shot is the only sound that may never take another's voice.
TEST(SoundPlayer, OnlyTheShotGivesWayToEverything) {
    const int shot = policyOf(Clip::Shot).priority;
    for (int c = 0; c < ClipCount; ++c) {
        if (static_cast<Clip>(c) != Clip::Shot && !isMusic(static_cast<Clip>(c))) {
            EXPECT_GT(policyOf(static_cast<Clip>(c)).priority, shot) << clipNames[c];
        }
    }
}

// Screens bring their loop; a clear or a game over silences it for the fanfare.
// Each screen brings its theme: the title and the grid one, the tally its own, each group of
// five stages a bed with its lead over it (the sum of the two); a clear or a game over silences
// it for the fanfare.
TEST(SoundPlayer, MusicFollowsTheScreens) {
    SoundBank bank;
    bank.setClip(Clip::MenuMusic, std::vector<int16_t>(48000, 1000));
    bank.setClip(Clip::TallyMusic, std::vector<int16_t>(48000, 1500));
    bank.setClip(Clip::StageBed1, std::vector<int16_t>(48000, 3000));
    bank.setClip(Clip::StageLead1, std::vector<int16_t>(48000, 100));
    bank.setClip(Clip::StageBed2, std::vector<int16_t>(48000, 2000));
    bank.setClip(Clip::StageLead2, std::vector<int16_t>(48000, 200));
    bank.setClip(Clip::StageBed4, std::vector<int16_t>(48000, 4000));
    bank.setClip(Clip::StageLead4, std::vector<int16_t>(48000, 400));
    Mixer mixer;
    SoundPlayer player(bank, mixer);
    std::vector<int16_t> out(2 * 4800);
    auto level = [&]() {
        mixer.mix(out.data(), 4800);
        return out[2 * 4799];
    };
    struct Step {
        SoundCue cue;
        int level;
    };
    const Step steps[] = {
        {{SoundEvent::MenuMusic, 0}, 1000},
        {{SoundEvent::PlayMusic, 0}, 3100},
        {{SoundEvent::PlayMusic, 4}, 3100},
        {{SoundEvent::PlayMusic, 5}, 2200},
        {{SoundEvent::PlayMusic, 19}, 4400},
        {{SoundEvent::StageClear, 0}, 0},
        {{SoundEvent::MenuMusic, TallyMusicDetail}, 1500},
        {{SoundEvent::MenuMusic, 0}, 1000},
    };
    for (const Step& step : steps) {
        player.play(step.cue); // no clip for the fanfare here: silence
        EXPECT_NEAR(level(), step.level, 1) << soundName(step.cue) << " " << step.cue.detail;
    }
}

namespace {

// The left channel of one render of `frames` stereo frames; the right must be the same.
std::vector<int> renderLeft(FrameSound& sound, int frames, uint64_t micros) {
    std::vector<int16_t> stereo(2 * static_cast<size_t>(frames), 77);
    sound.render(stereo.data(), frames, micros);
    std::vector<int> left;
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]) << i;
        left.push_back(stereo[2 * i]);
    }
    return left;
}

} // namespace

// A frame's cues start at the head of the next buffer the device asks for, whatever its size;
// and when the next frame is late the device still gets the music, never a gap.
TEST(FrameSound, CuesStartWithTheNextBufferAndALateFrameLeavesNoGap) {
    FrameSound sound(48000, 480, false, 100);
    sound.clips().setClip(Clip::Shot, std::vector<int16_t>(100, 2000));
    sound.clips().setClip(Clip::MenuMusic, std::vector<int16_t>(48000, 500));
    const SoundCue cues[] = {{SoundEvent::MenuMusic, 0}, {SoundEvent::Shot, 0}};
    std::vector<int> out = renderLeft(sound, 300, 1000);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0) << "nothing asked for yet";
    sound.afterFrame(cues, 2, 2000);
    out = renderLeft(sound, 1000, 3000);
    // The limiter looks 35 frames ahead, so the head of the buffer is 35 frames in.
    EXPECT_EQ(out[34], 0);
    EXPECT_NEAR(out[35], 2000, 1) << "the shot at the head, the music fading in under it";
    EXPECT_NEAR(out[35 + 99], 2000 + 99 * 500 / 960, 2);
    EXPECT_NEAR(out[999], 500, 1);
    // Ten buffers and no frame: the music goes on.
    for (int call = 0; call < 10; ++call) {
        out = renderLeft(sound, 480, 13000 + 10000 * static_cast<uint64_t>(call));
        ASSERT_EQ(*std::min_element(out.begin(), out.end()), 500) << call;
    }
    sound.toggleMute();
    out = renderLeft(sound, 1000, 200000);
    EXPECT_EQ(out.back(), 0) << "muted";
}

// When frames stop, two thirds of a frame (960 frames at 48 kHz) fade what plays to silence,
// the mixer then rests with the music in its place, and the next frame fades back in.
TEST(FrameSound, FadesOutWhenFramesStopAndBackInAfter) {
    FrameSound sound(48000, 480, false, 100);
    sound.clips().setClip(Clip::MenuMusic, std::vector<int16_t>(48000, 4000));
    const SoundCue music{SoundEvent::MenuMusic, 0};
    renderLeft(sound, 480, 0); // the device's first call: silence until it asks again in time
    sound.afterFrame(&music, 1, 0);
    std::vector<int> out = renderLeft(sound, 2880, 0);
    EXPECT_NEAR(out.back(), 4000, 1);
    sound.framesStopped();
    out = renderLeft(sound, 2000, 0);
    EXPECT_NEAR(out[35], 4000, 20);
    EXPECT_EQ(out[35 + 959], 0); // 35 frames late through the limiter's look-ahead
    // Within the last 2 ms (96 frames) a tenth of the level at most.
    EXPECT_LE(std::abs(out[35 + 960 - 96]), 400);
    for (int i = 1; i < 2000; ++i) {
        ASSERT_LE(std::abs(out[i] - out[i - 1]), 20) << i;
    }
    EXPECT_EQ(*std::max_element(out.begin() + 35 + 960, out.end()), 0);
    renderLeft(sound, 48000, 0); // resting: a second of silence, the loop in its place
    sound.afterFrame(nullptr, 0, 0);
    out = renderLeft(sound, 2880, 0);
    EXPECT_LT(out[0], 100);
    EXPECT_NEAR(out.back(), 4000, 1);
}

// The wait of each frame's sound is from its frame's end to the buffer that carries it, plus
// the one buffer the device may still hold (10 ms at 480 frames, 48 kHz); a device call more
// than two buffers after the last is an underrun, and a frame it takes waited on the device,
// not on the game. Until the device has asked twice in time it gets silence, and the frames that
// ended meanwhile count as its start, not as latency.
TEST(FrameSound, MeasuresTheWaitOfEachFrameAndTheDevicesLateCalls) {
    FrameSound sound(48000, 480, false, 100);
    sound.clips().setClip(Clip::MenuMusic, std::vector<int16_t>(48000, 700));
    const SoundCue music{SoundEvent::MenuMusic, 0};
    struct Step {
        uint64_t frameEnd; // 0: no frame before this call
        uint64_t call;
        bool heard; // the music in this call's buffer
    };
    const Step steps[] = {
        {1000, 4000, false},   // the first call
        {0, 600000, false},    // a server's slow start: still not in time
        {31000, 610000, true}, // in time: the device runs; both frames are its start
        {620000, 622000, true},
        {0, 675000, true}, // 53 ms after the last: an underrun
        {661000, 685000, true},
        {700000, 760000, true}, // 75 ms after the last: the frame waited on the device
    };
    for (const Step& step : steps) {
        if (step.frameEnd != 0) {
            sound.afterFrame(&music, 1, step.frameEnd);
        }
        const std::vector<int> out = renderLeft(sound, 480, step.call);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()) > 0, step.heard) << step.call;
    }
    const SoundFigures f = sound.figures();
    EXPECT_EQ(f.frames, 2u);
    EXPECT_DOUBLE_EQ(f.meanMilliseconds, 10.0 + (2.0 + 24.0) / 2);
    EXPECT_DOUBLE_EQ(f.maxMilliseconds, 10.0 + 24.0);
    EXPECT_DOUBLE_EQ(f.startMilliseconds, 609.0) << "the frame that ended at 1 ms";
    EXPECT_EQ(f.lateCalls, 2u);
    EXPECT_DOUBLE_EQ(f.longestGapMilliseconds, 75.0);
    EXPECT_EQ(f.framesOnLateDevice, 1u);
    EXPECT_DOUBLE_EQ(f.lateDeviceMilliseconds, 60.0);
    EXPECT_EQ(f.droppedCues, 0u);
}
