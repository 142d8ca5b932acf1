// What a hit does to a ring, the combo chain, the rolling score and the numbers on screen.
#include "game/game_scene.h"

#include <cstdint>

#include "app/constants.h"
#include "platform/sound/sound_events.h"

namespace {

constexpr int DigitSize = 16; // glyphs of the digit strip are 16 x 16
constexpr int ScoreRight = 632;
constexpr int ScoreTop = 0;
constexpr int ComboLeft = 576; // the label's left edge is where the digits end
constexpr int ComboTop = 48;
constexpr int TimeLeft = 582;
constexpr int TimeTop = 24;
constexpr int16_t ComboCueEvery = 10; // a rising tone at every tenth hit of a chain

constexpr int16_t SplitPieces = 4;
constexpr int16_t SparkPieces = 5;
constexpr int16_t SplitVY[SplitPieces] = {-2, -1, 1, 2};
constexpr int16_t SparkVY[SparkPieces] = {-2, -1, 0, 1, 2};

// What a scoring hit leaves behind: pieces of one type and size at the hit ring's centre,
// thrown left (-1) or right (+1) at the piece size's split speed.
struct Burst {
    int16_t pieceType;
    int16_t pieceSize;
    int16_t direction;
};

// Types 0, 1 and 4 only. Type 0 bursts into sparks at size 2; types 1 and 4 hand their last
// pieces over to types 0 and 3 at size 3. Sizes the game never hits (type 0 at 1, types 1 and
// 4 at 1 or 2) fall into the smallest row of their type. Sizes are 1..5, so size - 1 fits int16.
Burst burstOf(int16_t type, int16_t size) {
    switch (type) {
    case 0:
        return size >= 3 ? Burst{0, static_cast<int16_t>(size - 1), -1} : Burst{Spark, 1, -1};
    case 1:
        return size >= 4 ? Burst{1, static_cast<int16_t>(size - 1), +1} : Burst{0, 2, +1};
    default: // 4
        return size >= 4 ? Burst{4, static_cast<int16_t>(size - 1), -1} : Burst{3, 2, -1};
    }
}

// Sums that cannot wrap: 64 bits hold any uint32 plus a step of at most 10^10.
uint64_t wide(uint32_t value) {
    return value;
}

} // namespace

void GameScene::hitRing(int16_t slot) {
    const int16_t type = ringType[slot];
    const int16_t size = ringSize[slot];
    const int16_t x = ringX[slot];
    const int16_t y = ringY[slot];

    // Every piece is spawned while the hit ring still holds its slot, so none can take it.
    switch (type) {
    case 0:
    case 1:
    case 4: {
        const Burst burst = burstOf(type, size);
        raiseSound(burst.pieceType == Spark ? SoundEvent::Burst : SoundEvent::Split, size, x);
        // splitSpeed holds 1..4, so the speed fits int16 whichever way it points.
        const int16_t vx = static_cast<int16_t>(burst.direction * splitSpeed[burst.pieceSize]);
        if (burst.pieceType == Spark) {
            for (int16_t vy : SparkVY) {
                spawnRing(x, y, vx, vy, burst.pieceSize, burst.pieceType);
            }
        } else {
            for (int16_t vy : SplitVY) {
                spawnRing(x, y, vx, vy, burst.pieceSize, burst.pieceType);
            }
        }
        scoreHit();
        break;
    }
    case 2:
        raiseSound(SoundEvent::Vanish, size, x);
        scoreHit(); // destroyed outright
        break;
    case 3:
        // Shrugs the hit off: the same ring moves on, only from another slot. In a full table
        // there is no slot for the copy and the ring is gone.
        raiseSound(SoundEvent::Resist, size, x);
        spawnRing(x, y, ringVX[slot], ringVY[slot], size, type);
        break;
    default:
        break; // sparks are never hit; the slot is only freed
    }
    removeRing(slot);
}

void GameScene::scoreHit() {
    // A chain is at most as long as a stage has scoring hits (a few hundred), far inside int16.
    combo = static_cast<int16_t>(combo + 1);
    if (maxCombo < combo) {
        maxCombo = combo;
    }
    comboTimer = ComboFrames;
    if (combo % ComboCueEvery == 0) {
        raiseSound(SoundEvent::Combo, combo);
    }
    // Unsigned 32-bit throughout: widened before the multiply, the sum wraps by design.
    const uint32_t chain = static_cast<uint32_t>(combo);
    score += chain * chain * 10u;
}

void GameScene::updateScore() {
    if (comboTimer != 0) {
        comboTimer = static_cast<int16_t>(comboTimer - 1); // 1..100 before
        if (comboTimer == 0) {
            combo = 0;
        }
    }

    // Roll 1, 10, 100, ... toward the score, stopping at the first step that would pass it.
    // The steps that are taken never exceed the distance, so the narrowing casts are exact.
    uint64_t step = 1;
    while (wide(shownScore) + step <= score) {
        shownScore += static_cast<uint32_t>(step);
        step *= 10;
    }
    step = 1;
    while (shownScore >= wide(score) + step) {
        shownScore -= static_cast<uint32_t>(step);
        step *= 10;
    }
}

void GameScene::drawScore() {
    drawNumber(shownScore, ScoreRight, ScoreTop, digitSurface, DigitSize, DigitSize);
}

void GameScene::drawCombo() {
    if (combo == 0) {
        return;
    }
    drawSprite(ComboLeft, ComboTop, comboSurface, true);
    // combo is never negative.
    drawNumber(static_cast<uint32_t>(combo), ComboLeft, ComboTop, digitSurface, DigitSize,
               DigitSize);
}

void GameScene::drawTime() {
    drawSprite(TimeLeft, TimeTop, secSurface, true);
    drawNumber(stageFrame / FramesPerShownSecond, TimeLeft, TimeTop, digitSurface, DigitSize,
               DigitSize);
}
