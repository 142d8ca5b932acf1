// Every clip the game can play, by name: the generator writes sound/NAME.wav for each, and the
// player loads them in this order. Ring sounds come in one clip per ring size, 1 to 5.
#pragma once

#include <cstdint>

enum class Clip : uint8_t {
    Shot,
    Split1,
    Split2,
    Split3,
    Split4,
    Split5,
    Burst1,
    Burst2,
    Burst3,
    Burst4,
    Burst5,
    Vanish1,
    Vanish2,
    Vanish3,
    Vanish4,
    Vanish5,
    Resist1,
    Resist2,
    Resist3,
    Resist4,
    Resist5,
    SparkHit,
    Crash,
    Ready,
    Go,
    StageClear,
    GameOver,
    Combo1, // the first tenth of a chain; each further tenth one step higher
    Combo2,
    Combo3,
    Combo4,
    Combo5,
    Combo6,
    Combo7,
    Combo8,
    Cursor,
    Confirm,
    Tally1, // the first row of the tally to land; one step higher per row
    Tally2,
    Tally3,
    Tally4,
    Tally5,
    Tally6,
    NewBest,
    MenuMusic,  // loops: the title and the stage grid
    TallyMusic, // the tally
    StageBed1,  // a group of five stages: the bed, and the lead played over it
    StageBed2,
    StageBed3,
    StageBed4,
    StageLead1,
    StageLead2,
    StageLead3,
    StageLead4,
};

constexpr int ClipCount = static_cast<int>(Clip::StageLead4) + 1;
constexpr int RingSizes = 5;
constexpr int ComboSteps = 8;
constexpr int TallySteps = 6;
constexpr int StageGroups = 4; // stages 1-5, 6-10, 11-15, 16-20 each have their music

// Clips are mono, signed 16-bit, at this rate.
constexpr int ClipSampleRate = 48000;

// Every file name, without the .wav, indexed by Clip.
constexpr const char* clipNames[ClipCount] = {
    "shot",    "split1",  "split2",  "split3",  "split4",  "split5",    "burst1",  "burst2",
    "burst3",  "burst4",  "burst5",  "vanish1", "vanish2", "vanish3",   "vanish4", "vanish5",
    "resist1", "resist2", "resist3", "resist4", "resist5", "sparkhit",  "crash",   "ready",
    "go",      "clear",   "over",    "combo1",  "combo2",  "combo3",    "combo4",  "combo5",
    "combo6",  "combo7",  "combo8",  "cursor",  "confirm", "tally1",    "tally2",  "tally3",
    "tally4",  "tally5",  "tally6",  "newbest", "menu",    "tallyloop", "stage1",  "stage2",
    "stage3",  "stage4",  "lead1",   "lead2",   "lead3",   "lead4",
};

constexpr bool isMusic(Clip clip) {
    return clip >= Clip::MenuMusic;
}

// The clip of size 1 to 5 in a family that starts at first; sizes outside take the nearest.
constexpr Clip clipOfSize(Clip first, int size) {
    const int step = size < 1 ? 0 : size > RingSizes ? RingSizes - 1 : size - 1;
    return static_cast<Clip>(static_cast<int>(first) + step);
}
