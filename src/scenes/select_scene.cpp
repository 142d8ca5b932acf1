#include "scenes/select_scene.h"

#include "app/constants.h"
#include "app/pacing.h"
#include "app/trace_line.h"
#include "game/game_scene.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"

namespace {

// One axis of the glide. The stopping estimate assumes braking of 1 px per frame per frame while
// the velocity really changes by 2, so the highlight starts braking early and eases in. Positions
// and velocities stay far inside int16; velocities are even, so halving the square is exact.
void glideAxis(int16_t& position, int16_t& velocity, int16_t target) {
    const int16_t brakingDistance = static_cast<int16_t>(velocity * velocity / 2);
    const int16_t stop = static_cast<int16_t>(velocity >= 0 ? position + brakingDistance
                                                            : position - brakingDistance);
    if (stop < target) {
        velocity = static_cast<int16_t>(velocity + 2);
    } else if (stop > target) {
        velocity = static_cast<int16_t>(velocity - 2);
    }
    position = static_cast<int16_t>(position + velocity);
}

} // namespace

uint32_t SelectScene::bestScore(int16_t stage) const {
    return bestScores[stage];
}

void SelectScene::setBestScore(int16_t stage, uint32_t score) {
    bestScores[stage] = score;
}

void SelectScene::enter() {
    selectSurface = loadBitmap("bmp/select.bmp");
    ballSurface = loadBitmap("bmp/sball.bmp");
    digitSurface = loadBitmap("bmp/snum.bmp");
    orbitPhase = 0;
    highlightVX = 0;
    highlightVY = 0;
    // At rest on the selected cell: the highlight does not glide in.
    const CellCorner corner = cellCorner(cursor);
    highlightX = corner.x;
    highlightY = corner.y;
    raiseSound(SoundEvent::MenuMusic);
}

void SelectScene::leave() {
    releaseSurface(selectSurface);
    releaseSurface(ballSurface);
    releaseSurface(digitSurface);
}

void SelectScene::frame() {
    pollInput();
    update();
    draw();
}

void SelectScene::update() {
    // The cursor is one stage number: every pressed direction applies, then one clamp, so
    // opposite presses cancel and the edges wrap into the neighbouring row.
    int moved = cursor;
    if (wasPressed(Right)) {
        moved += 1;
    }
    if (wasPressed(Left)) {
        moved -= 1;
    }
    if (wasPressed(Up)) {
        moved -= 5;
    }
    if (wasPressed(Down)) {
        moved += 5;
    }
    if (moved < 0) {
        moved = 0;
    } else if (moved >= StageCount) {
        moved = StageCount - 1;
    }
    if (moved != cursor) {
        raiseSound(SoundEvent::Cursor);
    }
    cursor = static_cast<int16_t>(moved); // clamped to 0..19

    if (wasPressed(Fire)) {
        // Only makes the game pending; this frame is still drawn.
        gameScene->startStage(cursor);
        raiseSound(SoundEvent::Confirm);
    }

    orbitPhase = static_cast<int16_t>((orbitPhase + 1) % OrbitFrames); // 0..OrbitFrames-1

    const CellCorner target = cellCorner(cursor);
    glideAxis(highlightX, highlightVX, target.x);
    glideAxis(highlightY, highlightVY, target.y);
}

void SelectScene::draw() {
    beginFrame();
    drawSprite(0, 0, selectSurface, false);
    drawBallOrbit(highlightX, highlightY, HighlightHalfWidth, HighlightHalfHeight, orbitPhase,
                  ballSurface);
    drawBestScores();
    waitFrame(FrameMilliseconds);
    flipFrame();
}

void SelectScene::drawBestScores() {
    for (int16_t s = 0; s < StageCount; ++s) {
        const CellCorner corner = cellCorner(s);
        drawNumber(bestScores[s], corner.x + ScoreRightOffset, corner.y + ScoreTopOffset,
                   digitSurface, ScoreGlyphWidth, ScoreGlyphHeight);
    }
}

const char* SelectScene::traceName() const {
    return "select";
}

void SelectScene::writeTraceFields(TraceLine& line) const {
    line.field("cursor", cursor);
    line.field("highlightX", highlightX);
    line.field("highlightY", highlightY);
    line.field("highlightVX", highlightVX);
    line.field("highlightVY", highlightVY);
    line.field("orbitPhase", orbitPhase);
    line.array("bestScores", bestScores);
}
