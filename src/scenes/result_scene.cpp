#include "scenes/result_scene.h"

#include "app/constants.h"
#include "app/pacing.h"
#include "app/trace_line.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"
#include "scenes/select_scene.h"

namespace {

constexpr int16_t DoneStep = 6;
constexpr int16_t TotalStep = 5;
constexpr uint32_t TimeBonusBase = 300000000;
constexpr uint32_t CountGrowth = 77;

// The row that counts in each step: the score first, then each bonus after what it rewards.
constexpr ResultRow stepRows[DoneStep] = {Score, MaxCombo, ComboBonus, Seconds, TimeBonus, Total};

constexpr int GlyphWidth = 20;
constexpr int GlyphHeight = 40;

struct NumberSpot {
    int right;
    int y;
};

constexpr NumberSpot rowSpots[ResultRowCount] = {
    {370, 180}, // MaxCombo
    {370, 260}, // Seconds
    {610, 100}, // Score
    {610, 180}, // ComboBonus
    {610, 260}, // TimeBonus
    {610, 340}, // Total
};
constexpr NumberSpot bestSpot{610, 420};

// Drawn top to bottom, left before right.
constexpr ResultRow drawRows[ResultRowCount] = {Score,   MaxCombo,  ComboBonus,
                                                Seconds, TimeBonus, Total};

} // namespace

void ResultScene::showResult(int16_t clearedStage, uint32_t score, int16_t maxCombo,
                             uint32_t frameCount) {
    stage = clearedStage;
    // Widened before cubing: the bonus is taken modulo 2^32, never in 16 or signed 32 bits.
    const uint32_t combo = static_cast<uint32_t>(maxCombo); // never negative
    finalValues[MaxCombo] = combo;
    finalValues[Seconds] = frameCount / FramesPerShownSecond;
    finalValues[Score] = score;
    finalValues[ComboBonus] = 5u * combo * combo * combo; // wraps modulo 2^32
    finalValues[TimeBonus] = TimeBonusBase / frameCount;  // frameCount is at least 1
    finalValues[Total] =
        finalValues[Score] + finalValues[ComboBonus] + finalValues[TimeBonus]; // wraps modulo 2^32
    activate();
}

void ResultScene::enter() {
    resultSurface = loadBitmap("bmp/result.bmp");
    digitSurface = loadBitmap("bmp/rnum.bmp");
    ballSurface = loadBitmap("bmp/sball.bmp");
    step = 0;
    orbitPhase = 0;
    newBest = 0;
    for (uint32_t& shown : shownValues) {
        shown = 0;
    }
    const uint32_t old = selectScene->bestScore(stage);
    shownBest = old;
    // Stored before the tally is shown, so quitting during the count still keeps it.
    if (old < finalValues[Total]) {
        selectScene->setBestScore(stage, finalValues[Total]);
    }
    raiseSound(SoundEvent::MenuMusic, TallyMusicDetail);
}

void ResultScene::leave() {
    releaseSurface(resultSurface);
    releaseSurface(digitSurface);
    releaseSurface(ballSurface);
}

void ResultScene::frame() {
    update();
    draw();
}

void ResultScene::update() {
    pollInput();
    if (step < DoneStep) {
        const int16_t counting = step;
        const ResultRow row = stepRows[counting];
        shownValues[row] = countUp(finalValues[row], shownValues[row]);
        if (wasPressed(Fire)) {
            shownValues[row] = finalValues[row];
        }
        if (shownValues[row] == finalValues[row]) {
            // The next row starts counting in the next frame.
            step = static_cast<int16_t>(counting + 1); // 1..DoneStep
            raiseSound(SoundEvent::TallyRow, step);
        }
        // Equal counts as reached: matching the old best raises the marker too.
        if (counting == TotalStep && shownBest <= shownValues[Total]) {
            shownBest = shownValues[Total];
            if (newBest == 0) {
                raiseSound(SoundEvent::NewBest);
            }
            newBest = 1;
        }
    } else if (wasPressed(Fire)) {
        selectScene->activate();
        raiseSound(SoundEvent::Confirm);
    }
    orbitPhase = static_cast<int16_t>((orbitPhase + 1) % OrbitFrames); // 0..OrbitFrames-1
}

void ResultScene::draw() {
    beginFrame();
    drawSprite(0, 0, resultSurface, false);
    for (const ResultRow row : drawRows) {
        drawNumber(shownValues[row], rowSpots[row].right, rowSpots[row].y, digitSurface, GlyphWidth,
                   GlyphHeight);
    }
    drawNumber(shownBest, bestSpot.right, bestSpot.y, digitSurface, GlyphWidth, GlyphHeight);
    if (newBest == 1) {
        // Around the best line: the rectangle (400, 410) to (610, 460).
        drawBallOrbit(400, 410, 105, 25, orbitPhase, ballSurface);
    }
    waitFrame(FrameMilliseconds);
    flipFrame();
}

uint32_t ResultScene::countUp(uint32_t target, uint32_t current) {
    if (current == target) {
        return current;
    }
    // In 64 bits so the test never wraps: the count stops on the target, whatever it is, after
    // at most six additions (1 + 77 + ... + 77^5 is below 2^32, 77^6 is not).
    uint64_t value = current;
    uint64_t stepSize = 1;
    while (value + stepSize <= target) {
        value += stepSize;
        stepSize *= CountGrowth;
    }
    return static_cast<uint32_t>(value); // at most target, so it fits
}

const char* ResultScene::traceName() const {
    return "result";
}

void ResultScene::writeTraceFields(TraceLine& line) const {
    line.field("stage", stage);
    line.field("step", step);
    line.array("finalValues", finalValues);
    line.array("shownValues", shownValues);
    line.field("shownBest", shownBest);
    line.field("newBest", newBest);
    line.field("orbitPhase", orbitPhase);
}
