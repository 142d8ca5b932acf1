// Measures a real run's recording (signed 16-bit stereo at 48 kHz, from SDL's disk driver or a
// sound server's monitor) with libebur128, a meter of its own that the game's code never uses:
//
//   loudness_check RAW TRACE   integrated loudness of the frames in play and of those in the
//                              menus (title, grid, tally), and the true peak of the whole
//
// The recording's time runs with the device, so frame N of the trace's FRAMES is found N /
// FRAMES of the way through the file. Prints the figures; exit 1 when play is not at -23 +-2
// LUFS, the menus are more than 3 LU from play, or the true peak is above -1 dBTP.
#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double PlayTarget = -23.0;
constexpr double PlayTolerance = 2.0;
constexpr double MenuDistance = 3.0;
constexpr double TruePeakCeiling = -1.0;

struct Meter {
    Meter() : state(ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)) {}
    ~Meter() { ebur128_destroy(&state); }
    Meter(const Meter&) = delete;
    Meter& operator=(const Meter&) = delete;
    double integrated() {
        double lufs = -HUGE_VAL;
        ebur128_loudness_global(state, &lufs);
        return lufs;
    }
    double truePeakDb() {
        double peak = 0.0;
        for (unsigned channel = 0; channel < 2; ++channel) {
            double p = 0.0;
            ebur128_true_peak(state, channel, &p);
            peak = std::fmax(peak, p);
        }
        return 20.0 * std::log10(peak);
    }
    ebur128_state* state;
};

std::vector<int16_t> readStereo(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    std::vector<int16_t> stereo(bytes.size() / 4 * 2);
    for (size_t i = 0; i < stereo.size(); ++i) {
        stereo[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         (static_cast<uint8_t>(bytes[2 * i + 1]) << 8));
    }
    return stereo;
}

// Whether each frame of the trace is in play: its scene is the game's.
std::vector<bool> framesInPlay(const char* path) {
    std::ifstream in(path);
    std::vector<bool> play;
    std::string line;
    while (std::getline(in, line)) {
        play.push_back(line.find("\"scene\":\"game\"") != std::string::npos);
    }
    return play;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: loudness_check RAW TRACE\n");
        return 2;
    }
    const std::vector<int16_t> stereo = readStereo(argv[1]);
    const std::vector<bool> play = framesInPlay(argv[2]);
    const size_t frames = stereo.size() / 2;
    if (frames < 48000 || play.empty()) {
        std::printf("FAIL: under a second of sound, or no trace\n");
        return 1;
    }
    Meter inPlay;
    Meter inMenus;
    Meter whole;
    constexpr size_t Piece = 480;
    for (size_t at = 0; at + Piece <= frames; at += Piece) {
        const size_t frame = at * play.size() / frames;
        Meter& part = play[frame] ? inPlay : inMenus;
        ebur128_add_frames_short(part.state, &stereo[2 * at], Piece);
        ebur128_add_frames_short(whole.state, &stereo[2 * at], Piece);
    }
    const double playLufs = inPlay.integrated();
    const double menuLufs = inMenus.integrated();
    const double peak = whole.truePeakDb();
    std::printf("play %.1f LUFS, menus %.1f LUFS, whole %.1f LUFS, true peak %.2f dBTP\n", playLufs,
                menuLufs, whole.integrated(), peak);
    int failures = 0;
    if (!(std::fabs(playLufs - PlayTarget) <= PlayTolerance)) {
        std::printf("FAIL: play is not within %.0f LU of %.0f LUFS\n", PlayTolerance, PlayTarget);
        ++failures;
    }
    if (!(std::fabs(menuLufs - playLufs) <= MenuDistance)) {
        std::printf("FAIL: the menus are more than %.0f LU from play\n", MenuDistance);
        ++failures;
    }
    if (!(peak <= TruePeakCeiling)) {
        std::printf("FAIL: true peak above %.0f dBTP\n", TruePeakCeiling);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
