// The playing screen: one attempt at a stage, from Ready to Clear or Game Over.
#pragma once

#include <cstdint>

#include "app/scene.h"
#include "game/slot_counts.h"
#include "platform/core/display.h"

enum GameState : int16_t { Ready = 0, Play = 1, Crash = 2, Over = 3, Clear = 4 };

constexpr int DebrisPieces = 30;
constexpr int RingSurfaceCount = 19;
constexpr int16_t StateFrames = 56;    // length of every timed state
constexpr int16_t ComboFrames = 100;   // frames a chain lasts after its last hit
constexpr int16_t LastReadyFrame = 28; // "go" from the next frame on
constexpr int16_t FreeShot = -1;       // shotX of a free shot slot
constexpr int16_t FreeRing = 0;        // ringSize of a free ring slot
constexpr int16_t Spark = 5;           // the ring type that shots pass through

// Indexed by ring size 0..5; size 0 is a free slot.
constexpr int16_t ringRadius[6] = {0, 3, 16, 32, 64, 128};
constexpr int16_t crashRadius[6] = {0, 4, 12, 24, 48, 64};
constexpr int16_t splitSpeed[6] = {0, 4, 3, 2, 1, 1};

// Index into GameScene::ringSurfaces, by type and size.
extern const int16_t ringSprite[6][6];
extern const char* const ringBitmapFiles[RingSurfaceCount];

constexpr bool countsTowardClear(int16_t type) {
    return type == 0 || type == 1 || type == 2 || type == Spark;
}

class GameScene : public Scene {
  public:
    // Entry point of an attempt, called by the stage select.
    void startStage(int16_t stage);

    void enter() override;
    void leave() override;
    void frame() override;
    const char* traceName() const override;
    void writeTraceFields(TraceLine& line) const override;
    void onEscape() override;

    // The scene and the player.
    void update();
    void draw();
    void resetPlayer();
    void respawn();
    void controlPlayer();
    void crashShip();
    void updateCrash();
    void drawShip();
    void drawLives();
    void drawDebris();
    void drawReadyBanner();
    void drawClearBanner();
    void drawOverBanner();

    // Rings and shots.
    void resetShots();
    void resetRings();
    void fireShot();
    void removeShot(int16_t slot);
    void spawnRing(int16_t x, int16_t y, int16_t vx, int16_t vy, int16_t size, int16_t type);
    void removeRing(int16_t slot);
    void moveShots();
    void moveRings();
    void collideShots();
    void collideShip();
    void drawShots();
    void drawRings();

    // Hits, combo and score.
    void hitRing(int16_t slot);
    void scoreHit();
    void updateScore();
    void drawScore();
    void drawCombo();
    void drawTime();

    // Stage scripts.
    void runStageScript();

    Surface backSurface;
    Surface playerSurface;
    Surface shotSurface;
    Surface lifeSurface;
    Surface digitSurface;
    Surface comboSurface;
    Surface secSurface;
    Surface ringSurfaces[RingSurfaceCount];
    Surface readySurface;
    Surface goSurface;
    Surface overSurface;
    Surface clearSurface;
    Surface crashSurface;
    int16_t state;
    int16_t stateTimer;
    int16_t debrisX[DebrisPieces];
    int16_t debrisY[DebrisPieces];
    int16_t fireCooldown;
    uint32_t score;
    uint32_t shownScore;
    int16_t combo;
    int16_t maxCombo;
    int16_t comboTimer;
    int16_t stage;
    uint32_t stageFrame;
    int32_t spawnDone;
    int16_t lives;
    int16_t playerX;
    int16_t playerY;
    int16_t invincibleTimer;

    // ShotPool
    int16_t shotX[ShotSlots];
    int16_t shotY[ShotSlots];
    int16_t shotCursor;
    int16_t shotCount;

    // RingPool
    int16_t ringSize[RingSlots];
    int16_t ringX[RingSlots];
    int16_t ringY[RingSlots];
    int16_t ringVX[RingSlots];
    int16_t ringVY[RingSlots];
    int16_t ringType[RingSlots];
    int16_t ringCursor;
    int16_t ringCount;
    int16_t targetCount;
};

// The run's game scene, from its row of sceneTable; null outside a run.
inline GameScene* gameScene = nullptr;
