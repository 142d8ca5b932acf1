#include "sound/bank.h"

#include <filesystem>

#include "sound/recipes.h"
#include "write_file.h"

namespace {

// How each clip is made and how loud its peak is, in dB below full scale. The shot repeats
// fast and stays quiet; the music sits well under the effects.
struct ClipRecipe {
    Clip clip;
    double peakDb;
    synth::Signal (*render)(int variant);
    int variant;
};

template <synth::Signal (*Plain)()> synth::Signal plain(int) {
    return Plain();
}

constexpr ClipRecipe Recipes[ClipCount] = {
    {Clip::Shot, -16, plain<recipes::shot>, 0},
    {Clip::Split1, -3, recipes::split, 1},
    {Clip::Split2, -3, recipes::split, 2},
    {Clip::Split3, -3, recipes::split, 3},
    {Clip::Split4, -3, recipes::split, 4},
    {Clip::Split5, -3, recipes::split, 5},
    {Clip::Burst1, -4, recipes::burst, 1},
    {Clip::Burst2, -4, recipes::burst, 2},
    {Clip::Burst3, -4, recipes::burst, 3},
    {Clip::Burst4, -4, recipes::burst, 4},
    {Clip::Burst5, -4, recipes::burst, 5},
    {Clip::Vanish1, -5, recipes::vanish, 1},
    {Clip::Vanish2, -5, recipes::vanish, 2},
    {Clip::Vanish3, -5, recipes::vanish, 3},
    {Clip::Vanish4, -5, recipes::vanish, 4},
    {Clip::Vanish5, -5, recipes::vanish, 5},
    {Clip::Resist1, -5, recipes::resist, 1},
    {Clip::Resist2, -5, recipes::resist, 2},
    {Clip::Resist3, -5, recipes::resist, 3},
    {Clip::Resist4, -5, recipes::resist, 4},
    {Clip::Resist5, -5, recipes::resist, 5},
    {Clip::SparkHit, -4, plain<recipes::sparkHit>, 0},
    {Clip::Crash, -1.5, plain<recipes::crash>, 0},
    {Clip::Ready, -4, plain<recipes::ready>, 0},
    {Clip::Go, -3, plain<recipes::go>, 0},
    {Clip::StageClear, -3, plain<recipes::stageClear>, 0},
    {Clip::GameOver, -3, plain<recipes::gameOver>, 0},
    {Clip::Combo1, -5, recipes::comboStep, 0},
    {Clip::Combo2, -5, recipes::comboStep, 1},
    {Clip::Combo3, -5, recipes::comboStep, 2},
    {Clip::Combo4, -5, recipes::comboStep, 3},
    {Clip::Combo5, -5, recipes::comboStep, 4},
    {Clip::Combo6, -5, recipes::comboStep, 5},
    {Clip::Combo7, -5, recipes::comboStep, 6},
    {Clip::Combo8, -5, recipes::comboStep, 7},
    {Clip::Cursor, -12, plain<recipes::cursor>, 0},
    {Clip::Confirm, -6, plain<recipes::confirm>, 0},
    {Clip::Tally1, -6, recipes::tallyRow, 0},
    {Clip::Tally2, -6, recipes::tallyRow, 1},
    {Clip::Tally3, -6, recipes::tallyRow, 2},
    {Clip::Tally4, -6, recipes::tallyRow, 3},
    {Clip::Tally5, -6, recipes::tallyRow, 4},
    {Clip::Tally6, -6, recipes::tallyRow, 5},
    {Clip::NewBest, -4, plain<recipes::newBest>, 0},
    {Clip::MenuMusic, -13, plain<recipes::menuMusic>, 0},
    {Clip::PlayMusic, -13, plain<recipes::playMusic>, 0},
};

constexpr bool recipesInClipOrder() {
    for (int i = 0; i < ClipCount; ++i) {
        if (static_cast<int>(Recipes[i].clip) != i) {
            return false;
        }
    }
    return true;
}
static_assert(recipesInClipOrder(), "one recipe per clip, in the order of Clip");

void putLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

} // namespace

std::vector<int16_t> renderClip(Clip clip) {
    const ClipRecipe& recipe = Recipes[static_cast<int>(clip)];
    return synth::finish(recipe.render(recipe.variant), recipe.peakDb, isMusic(clip));
}

std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples) {
    constexpr uint32_t Channels = 1;
    constexpr uint32_t BytesPerSample = 2;
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * BytesPerSample;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    putLittleEndian(out, 36 + dataBytes, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, 1, 2); // PCM
    putLittleEndian(out, Channels, 2);
    putLittleEndian(out, ClipSampleRate, 4);
    putLittleEndian(out, ClipSampleRate * Channels * BytesPerSample, 4);
    putLittleEndian(out, Channels * BytesPerSample, 2);
    putLittleEndian(out, 8 * BytesPerSample, 2);
    putTag(out, "data");
    putLittleEndian(out, dataBytes, 4);
    for (int16_t sample : samples) {
        putLittleEndian(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

bool writeSounds(const std::string& directory, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(directory, code);
    if (code) {
        error = "cannot create " + directory + ": " + code.message();
        return false;
    }
    for (int i = 0; i < ClipCount; ++i) {
        const std::vector<uint8_t> bytes = wavBytes(renderClip(static_cast<Clip>(i)));
        const std::string path = directory + "/" + clipNames[i] + ".wav";
        if (!writeGeneratedFile(path, bytes.data(), bytes.size())) {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}
