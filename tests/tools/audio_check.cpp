// Checks what a real run sent to SDL's disk audio driver: signed 16-bit stereo at 48 kHz.
//
//   audio_check silent RAW            every sample is zero
//   audio_check play RAW FRAMES LOG   never clipped, the music under the whole run, and the
//                                     sound louder where the sound log has an effect
//   audio_check pause RAW SECONDS     a silence that long in mid-run, faded into and out of
//   audio_check gaps RAW              no dropout: no run of exact zeros broken into or out of
//                                     mid-sound, no step far above the sound around it
//   audio_check tone SECONDS          writes a steady 440 Hz tone in that format to stdout, for
//                                     a plain client to play beside the game
//
// The file's time runs with the device, which keeps its own clock, so frame N is found at
// N / FRAMES of the way through the file. Prints what it measured; exit 1 on a failed check.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int BlockFrames = 1440;    // one game frame at 48 kHz
constexpr int CeilingSample = 29204; // -1 dBFS
constexpr int Tolerance = 6;         // blocks either side of where a cue should sound
constexpr int MusicLevel = 150;      // RMS of a block that carries the music, at least

// Sounds loud enough to stand out over the music (the shot and the cursor tick are quiet).
constexpr const char* LoudCues[] = {"split-",      "burst-",    "vanish-",  "resist-", "crash",
                                    "stage-clear", "game-over", "go",       "ready",   "tally-",
                                    "new-best",    "combo-",    "spark-hit"};

struct Block {
    int peak = 0;
    double rms = 0.0;
};

// Both channels, interleaved.
std::vector<int16_t> readStereo(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<int16_t> stereo;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<uint8_t>(bytes[i]);
        const auto hi = static_cast<uint8_t>(bytes[i + 1]);
        stereo.push_back(static_cast<int16_t>(lo | (hi << 8)));
    }
    stereo.resize(stereo.size() / 2 * 2);
    return stereo;
}

// One channel of what both speakers play: each frame's louder side.
std::vector<int16_t> readLeft(const char* path) {
    const std::vector<int16_t> stereo = readStereo(path);
    std::vector<int16_t> louder;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        const bool left = std::abs(stereo[i]) >= std::abs(stereo[i + 1]);
        louder.push_back(left ? stereo[i] : stereo[i + 1]);
    }
    return louder;
}

std::vector<Block> blocksOf(const std::vector<int16_t>& samples) {
    std::vector<Block> blocks;
    for (size_t start = 0; start + BlockFrames <= samples.size(); start += BlockFrames) {
        Block block;
        double energy = 0.0;
        for (size_t i = start; i < start + BlockFrames; ++i) {
            block.peak = std::max(block.peak, std::abs(static_cast<int>(samples[i])));
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        block.rms = std::sqrt(energy / BlockFrames);
        blocks.push_back(block);
    }
    return blocks;
}

bool loud(const std::string& name) {
    for (const char* cue : LoudCues) {
        if (name.rfind(cue, 0) == 0 && (name.size() > 2 || name == "go")) {
            return true;
        }
    }
    return false;
}

int silent(const char* path) {
    const std::vector<int16_t> samples = readLeft(path);
    const auto nonzero = std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s; });
    std::printf("samples %zu, not zero %ld\n", samples.size(), static_cast<long>(nonzero));
    return nonzero == 0 ? 0 : 1;
}

int play(const char* path, long frames, const char* logPath) {
    const std::vector<int16_t> samples = readLeft(path);
    const std::vector<Block> blocks = blocksOf(samples);
    int failures = 0;
    int peak = 0;
    for (const Block& b : blocks) {
        peak = std::max(peak, b.peak);
    }
    std::printf("seconds %.2f, peak %d (ceiling %d)\n", samples.size() / 48000.0, peak,
                CeilingSample);
    if (peak > CeilingSample || blocks.empty() || frames <= 0) {
        std::printf("FAIL: clipped, or nothing to hear\n");
        return 1;
    }
    const double scale = static_cast<double>(blocks.size()) / static_cast<double>(frames);
    auto blockOf = [&](long frame) { return static_cast<long>(frame * scale); };

    std::ifstream log(logPath);
    std::vector<long> loudBlocks;
    long firstCue = -1;
    long frame = 0;
    std::string name;
    while (log >> frame >> name) {
        firstCue = firstCue < 0 ? frame : firstCue;
        if (loud(name)) {
            loudBlocks.push_back(blockOf(frame));
        }
    }
    // Quiet blocks: far from every loud cue; their peaks are the music (and the odd shot).
    std::vector<bool> near(blocks.size(), false);
    for (long b : loudBlocks) {
        for (long i = std::max(0L, b - Tolerance); i <= b + 3 * Tolerance; ++i) {
            if (i < static_cast<long>(blocks.size())) {
                near[i] = true;
            }
        }
    }
    std::vector<int> quietPeaks;
    long musical = 0;
    const long from = blockOf(std::max(0L, firstCue));
    for (long i = from; i < static_cast<long>(blocks.size()); ++i) {
        musical += blocks[i].rms >= MusicLevel ? 1 : 0;
        if (!near[i]) {
            quietPeaks.push_back(blocks[i].peak);
        }
    }
    const long span = static_cast<long>(blocks.size()) - from;
    std::printf("blocks carrying sound %ld of %ld\n", musical, span);
    if (musical * 10 < span * 9) {
        failures += 1;
        std::printf("FAIL: the music is missing from more than a tenth of the run\n");
    }
    std::sort(quietPeaks.begin(), quietPeaks.end());
    const int quiet = quietPeaks.empty() ? 0 : quietPeaks[quietPeaks.size() / 2];
    // A real window's frames are not all exactly 30 ms apart (a busy machine, a sanitizer build),
    // so the sound drifts slowly against the log: each cue found re-anchors the search for the
    // next, by at most two blocks a cue, so only a slow drift is followed and never a jump (with
    // the effects a few LU over the music a peak of the music may stand near a cue).
    long standing = 0;
    long drift = 0;
    for (long b : loudBlocks) {
        int best = 0;
        long bestAt = b + drift;
        for (long i = std::max(0L, b + drift - Tolerance); i <= b + drift + Tolerance; ++i) {
            if (i < static_cast<long>(blocks.size()) && blocks[i].peak > best) {
                best = blocks[i].peak;
                bestAt = i;
            }
        }
        if (2 * best >= 3 * quiet) {
            standing += 1;
            drift = std::clamp(bestAt - b, drift - 2, drift + 2);
        }
    }
    std::printf("quiet median peak %d; loud cues standing out %ld of %zu\n", quiet, standing,
                loudBlocks.size());
    if (loudBlocks.empty() || standing * 10 < static_cast<long>(loudBlocks.size()) * 9) {
        failures += 1;
        std::printf("FAIL: the effects do not stand out where the log has them\n");
    }
    return failures == 0 ? 0 : 1;
}

// A pause in mid-run: the longest stretch of silence with sound on both sides lasts at least
// `seconds`, and the sound fades into it and out of it rather than breaking off.
int pause(const char* path, double seconds) {
    const std::vector<int16_t> samples = readLeft(path);
    const auto first = std::find_if(samples.begin(), samples.end(), [](int16_t v) { return v; });
    size_t bestStart = 0;
    size_t bestLength = 0;
    for (size_t i = static_cast<size_t>(first - samples.begin()); i < samples.size();) {
        if (samples[i] != 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < samples.size() && samples[end] == 0) {
            ++end;
        }
        if (end < samples.size() && end - i > bestLength) {
            bestStart = i;
            bestLength = end - i;
        }
        i = end;
    }
    constexpr size_t Edge = 96; // 2 ms
    if (bestLength == 0 || bestStart < Edge) {
        std::printf("FAIL: no silence between sounds\n");
        return 1;
    }
    int before = 0;
    int after = 0;
    for (size_t i = 0; i < Edge; ++i) {
        before = std::max(before, std::abs(static_cast<int>(samples[bestStart - Edge + i])));
        after = std::max(after, std::abs(static_cast<int>(samples[bestStart + bestLength + i])));
    }
    std::printf("silence of %.2f s; peaks in the 2 ms before it %d, after it %d\n",
                bestLength / 48000.0, before, after);
    const bool ok = bestLength >= seconds * 48000 && before <= 3000 && after <= 3000;
    if (!ok) {
        std::printf("FAIL: no fade into a long enough silence\n");
    }
    return ok ? 0 : 1;
}

// A dropout is sound that breaks off: the output ran dry (exact zeros on both channels, for a
// sixth of a millisecond or more) while the half millisecond on either side was still loud, or
// the wave jumped by far more than it moves anywhere near. A pause, a fanfare's end or the start
// fade into and out of their silences, so their edges are quiet.
constexpr size_t GapFrames = 8;
constexpr size_t EdgeFrames = 24;
constexpr int EdgeLevel = 1000; // a fade's last half millisecond stays under this
constexpr int StepLevel = 6000; // a jump this big, at least,
constexpr int StepRatio = 4;    // and this many times the biggest step 5 ms around it
constexpr size_t StepReach = 240;

int peakAround(const std::vector<int16_t>& stereo, size_t from, size_t to) {
    int peak = 0;
    for (size_t i = from; i < to && i < stereo.size() / 2; ++i) {
        peak = std::max({peak, std::abs(static_cast<int>(stereo[2 * i])),
                         std::abs(static_cast<int>(stereo[2 * i + 1]))});
    }
    return peak;
}

long brokenSilences(const std::vector<int16_t>& stereo, size_t& longest) {
    const size_t frames = stereo.size() / 2;
    long broken = 0;
    for (size_t i = 0; i < frames;) {
        if (stereo[2 * i] != 0 || stereo[2 * i + 1] != 0) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < frames && stereo[2 * end] == 0 && stereo[2 * end + 1] == 0) {
            ++end;
        }
        const int before = i > 0 ? peakAround(stereo, i - std::min(i, EdgeFrames), i) : 0;
        const int after = end < frames ? peakAround(stereo, end, end + EdgeFrames) : 0;
        if (end - i >= GapFrames && std::max(before, after) > EdgeLevel) {
            broken += 1;
            longest = std::max(longest, end - i);
            if (broken <= 5) {
                std::printf("dropout at %.4f s: %zu frames, edges %d and %d\n", i / 48000.0,
                            end - i, before, after);
            }
        }
        i = end;
    }
    return broken;
}

long jumps(const std::vector<int16_t>& stereo) {
    const size_t frames = stereo.size() / 2;
    long found = 0;
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<int> steps(frames, 0);
        for (size_t i = 1; i < frames; ++i) {
            steps[i] = std::abs(stereo[2 * i + channel] - stereo[2 * i - 2 + channel]);
        }
        for (size_t i = 1; i < frames; ++i) {
            if (steps[i] < StepLevel) {
                continue;
            }
            int around = 0;
            for (size_t j = i > StepReach ? i - StepReach : 1; j < std::min(frames, i + StepReach);
                 ++j) {
                around = j + 1 < i || j > i + 1 ? std::max(around, steps[j]) : around;
            }
            if (steps[i] > StepRatio * around) {
                found += 1;
                if (found <= 5) {
                    std::printf("jump at %.4f s: %d against %d around it\n", i / 48000.0, steps[i],
                                around);
                }
            }
        }
    }
    return found;
}

int tone(double seconds) {
    const long frames = static_cast<long>(seconds * 48000);
    std::vector<int16_t> stereo;
    for (long i = 0; i < frames; ++i) {
        const auto v =
            static_cast<int16_t>(std::lround(8000.0 * std::sin(i * 2.0 * M_PI * 440 / 48000)));
        stereo.push_back(v);
        stereo.push_back(v);
    }
    return std::fwrite(stereo.data(), sizeof(int16_t), stereo.size(), stdout) == stereo.size() ? 0
                                                                                               : 1;
}

int gaps(const char* path) {
    const std::vector<int16_t> stereo = readStereo(path);
    size_t longest = 0;
    const long silences = brokenSilences(stereo, longest);
    const long steps = jumps(stereo);
    std::printf("seconds %.2f; dropouts %ld (broken silences %ld, longest %.1f ms; jumps %ld)\n",
                static_cast<double>(stereo.size() / 2) / 48000.0, silences + steps, silences,
                static_cast<double>(longest) / 48.0, steps);
    if (stereo.size() < 2 * 48000) {
        std::printf("FAIL: under a second of sound\n");
        return 1;
    }
    return silences + steps == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "silent" && argc == 3) {
        return silent(argv[2]);
    }
    if (mode == "pause" && argc == 4) {
        return pause(argv[2], std::atof(argv[3]));
    }
    if (mode == "tone" && argc == 3) {
        return tone(std::atof(argv[2]));
    }
    if (mode == "gaps" && argc == 3) {
        return gaps(argv[2]);
    }
    if (mode == "play" && argc == 5) {
        return play(argv[2], std::atol(argv[3]), argv[4]);
    }
    std::fprintf(stderr, "usage: audio_check silent RAW | play RAW FRAMES LOG | pause RAW S |"
                         " gaps RAW | tone S\n");
    return 2;
}
