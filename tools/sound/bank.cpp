#include "sound/bank.h"

#include <algorithm>
#include <filesystem>

#include "sound/loudness.h"
#include "sound/recipes.h"
#include "write_file.h"

namespace {

constexpr double ClipCeilingDb = -1.0;

// What a clip is to the mix. Each category has its level in one place; each clip is levelled
// by its loudness to its category's level and its own trim.
enum class Category : uint8_t { Music, Ui, Player, Rings, Events };

struct CategoryLevel {
    Category category;
    double lufs; // an effect's loudest 400 ms, a loop's integrated loudness
};

// Play sits near -23 LUFS integrated when the music and the effects of a busy stage add up:
// the music a little under, each effect a little over it for the moment it sounds. The menus
// carry their music and a few clicks, so their loop is as loud as play's.
constexpr CategoryLevel CategoryLevels[] = {
    {Category::Music, -26.0}, {Category::Ui, -27.0},     {Category::Player, -27.0},
    {Category::Rings, -26.5}, {Category::Events, -23.0},
};

// How each clip is made and how far from its category's level it sits, in LU. The shot repeats
// fast and stays among the quietest; the crash is the loudest moment of play.
struct ClipRecipe {
    Clip clip;
    Category category;
    double trim;
    synth::Signal (*render)(int variant);
    int variant;
};

template <synth::Signal (*Plain)()> synth::Signal plain(int) {
    return Plain();
}

constexpr ClipRecipe Recipes[ClipCount] = {
    {Clip::Shot, Category::Player, -9, plain<recipes::shot>, 0},
    {Clip::Split1, Category::Rings, 0, recipes::split, 1},
    {Clip::Split2, Category::Rings, 0, recipes::split, 2},
    {Clip::Split3, Category::Rings, 0, recipes::split, 3},
    {Clip::Split4, Category::Rings, 0, recipes::split, 4},
    {Clip::Split5, Category::Rings, 0, recipes::split, 5},
    {Clip::Burst1, Category::Rings, 0, recipes::burst, 1},
    {Clip::Burst2, Category::Rings, 0, recipes::burst, 2},
    {Clip::Burst3, Category::Rings, 0, recipes::burst, 3},
    {Clip::Burst4, Category::Rings, 0, recipes::burst, 4},
    {Clip::Burst5, Category::Rings, 0, recipes::burst, 5},
    {Clip::Vanish1, Category::Rings, 0, recipes::vanish, 1},
    {Clip::Vanish2, Category::Rings, 0, recipes::vanish, 2},
    {Clip::Vanish3, Category::Rings, 0, recipes::vanish, 3},
    {Clip::Vanish4, Category::Rings, 0, recipes::vanish, 4},
    {Clip::Vanish5, Category::Rings, 0, recipes::vanish, 5},
    {Clip::Resist1, Category::Rings, -1, recipes::resist, 1},
    {Clip::Resist2, Category::Rings, -1, recipes::resist, 2},
    {Clip::Resist3, Category::Rings, -1, recipes::resist, 3},
    {Clip::Resist4, Category::Rings, -1, recipes::resist, 4},
    {Clip::Resist5, Category::Rings, -1, recipes::resist, 5},
    {Clip::SparkHit, Category::Player, 4, plain<recipes::sparkHit>, 0},
    {Clip::Crash, Category::Player, 9, plain<recipes::crash>, 0},
    {Clip::Ready, Category::Events, 0, plain<recipes::ready>, 0},
    {Clip::Go, Category::Events, 0, plain<recipes::go>, 0},
    {Clip::StageClear, Category::Events, 2, plain<recipes::stageClear>, 0},
    {Clip::GameOver, Category::Events, 2, plain<recipes::gameOver>, 0},
    {Clip::Combo1, Category::Events, -2, recipes::comboStep, 0},
    {Clip::Combo2, Category::Events, -2, recipes::comboStep, 1},
    {Clip::Combo3, Category::Events, -2, recipes::comboStep, 2},
    {Clip::Combo4, Category::Events, -2, recipes::comboStep, 3},
    {Clip::Combo5, Category::Events, -2, recipes::comboStep, 4},
    {Clip::Combo6, Category::Events, -2, recipes::comboStep, 5},
    {Clip::Combo7, Category::Events, -2, recipes::comboStep, 6},
    {Clip::Combo8, Category::Events, -2, recipes::comboStep, 7},
    {Clip::Cursor, Category::Ui, -3, plain<recipes::cursor>, 0},
    {Clip::Confirm, Category::Ui, 0, plain<recipes::confirm>, 0},
    {Clip::Tally1, Category::Ui, 0, recipes::tallyRow, 0},
    {Clip::Tally2, Category::Ui, 0, recipes::tallyRow, 1},
    {Clip::Tally3, Category::Ui, 0, recipes::tallyRow, 2},
    {Clip::Tally4, Category::Ui, 0, recipes::tallyRow, 3},
    {Clip::Tally5, Category::Ui, 0, recipes::tallyRow, 4},
    {Clip::Tally6, Category::Ui, 0, recipes::tallyRow, 5},
    {Clip::NewBest, Category::Events, -1, plain<recipes::newBest>, 0},
    {Clip::MenuMusic, Category::Music, 0, plain<recipes::menuMusic>, 0},
    {Clip::TallyMusic, Category::Music, 0, plain<recipes::tallyMusic>, 0},
    {Clip::StageBed1, Category::Music, -1, recipes::stageBed, 0},
    {Clip::StageBed2, Category::Music, -1, recipes::stageBed, 1},
    {Clip::StageBed3, Category::Music, -1, recipes::stageBed, 2},
    {Clip::StageBed4, Category::Music, -1, recipes::stageBed, 3},
    {Clip::StageLead1, Category::Music, -5, recipes::stageLead, 0},
    {Clip::StageLead2, Category::Music, -5, recipes::stageLead, 1},
    {Clip::StageLead3, Category::Music, -5, recipes::stageLead, 2},
    {Clip::StageLead4, Category::Music, -5, recipes::stageLead, 3},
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

double levelOf(Category category) {
    for (const CategoryLevel& row : CategoryLevels) {
        if (row.category == category) {
            return row.lufs;
        }
    }
    return -70.0;
}

} // namespace

std::vector<int16_t> renderClip(Clip clip) {
    const ClipRecipe& recipe = Recipes[static_cast<int>(clip)];
    const bool loop = isMusic(clip);
    synth::Signal signal = recipe.render(recipe.variant);
    synth::shapeEnds(signal, loop);
    const double measured =
        loop ? loudness::integrated(signal, true) : loudness::momentaryMax(signal);
    const double wanted = levelOf(recipe.category) + recipe.trim;
    // No clip's own peak passes -1 dBFS, whatever its loudness asks; the mixer's limiter keeps
    // the sum of them below -1 dBTP.
    const double peak = synth::peakOf(signal);
    const double ceiling = peak > 0.0 ? synth::decibels(ClipCeilingDb) / peak : 0.0;
    return synth::toSamples(signal, std::min(synth::decibels(wanted - measured), ceiling));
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
