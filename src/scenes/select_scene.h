// The stage-select grid with its gliding highlight, and the table of best scores.
#pragma once

#include <cstdint>

#include "app/constants.h"
#include "app/scene.h"
#include "platform/core/display.h"

struct CellCorner {
    int16_t x;
    int16_t y;
};

// Five cells per row, 128 pixels apart from x 0, rows 100 apart from y 80.
constexpr CellCorner cellCorner(int16_t stage) {
    return CellCorner{static_cast<int16_t>(128 * (stage % 5)),
                      static_cast<int16_t>(80 + 100 * (stage / 5))};
}

// The highlight rectangle is 118 x 90 inside its 128 x 100 cell.
constexpr int16_t HighlightHalfWidth = 59;
constexpr int16_t HighlightHalfHeight = 45;
// A cell's best score: figures of 10 x 20 ending at x + 115, their tops at y + 70.
constexpr int ScoreRightOffset = 115;
constexpr int ScoreTopOffset = 70;
constexpr int ScoreGlyphWidth = 10;
constexpr int ScoreGlyphHeight = 20;

// Frames of one turn of the highlight balls; orbit phases run 0..OrbitFrames-1.
constexpr int16_t OrbitFrames = 30;

// Eight balls circling the rectangle (left, top) .. (left + 2 halfWidth, top + 2 halfHeight).
void drawBallOrbit(int16_t left, int16_t top, int16_t halfWidth, int16_t halfHeight, int16_t phase,
                   Surface sprite);

class SelectScene : public Scene {
  public:
    void enter() override;
    void leave() override;
    void frame() override;
    const char* traceName() const override;
    void writeTraceFields(TraceLine& line) const override;

    uint32_t bestScore(int16_t stage) const;
    void setBestScore(int16_t stage, uint32_t score);

    void update();
    void draw();
    void drawBestScores();

    Surface selectSurface;
    Surface ballSurface;
    Surface digitSurface;
    // A cursor on stage 0 and a table of zeros even in a scene that is not value-initialised.
    int16_t cursor = 0;
    uint32_t bestScores[StageCount] = {};
    int16_t orbitPhase;
    int16_t highlightX;
    int16_t highlightY;
    int16_t highlightVX; // always even
    int16_t highlightVY;
};

// The run's select scene, from its row of sceneTable; null outside a run.
inline SelectScene* selectScene = nullptr;
