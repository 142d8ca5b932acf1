// The 200 ring slots: spawning and freeing, motion with its bounces and wraps, the ship test,
// drawing, and which picture draws each type and size.
#include "game/game_scene.h"

#include "app/constants.h"
#include "platform/sound/sound_events.h"

namespace {

int16_t nextRingSlot(int16_t slot) {
    return static_cast<int16_t>((slot + 1) % RingSlots);
}

} // namespace

// Rows by type, columns by size; 18 (ring61) draws every pair without a picture of its own.
const int16_t ringSprite[6][6] = {
    {18, 18, 0, 1, 2, 3},     {18, 18, 18, 4, 5, 6},    {18, 18, 7, 8, 9, 10},
    {18, 18, 11, 12, 13, 14}, {18, 18, 18, 15, 16, 17}, {18, 18, 18, 18, 18, 18},
};

// In each name the first digit is the type plus 1, the second the size.
const char* const ringBitmapFiles[RingSurfaceCount] = {
    "bmp/ring12.bmp", "bmp/ring13.bmp", "bmp/ring14.bmp", "bmp/ring15.bmp", "bmp/ring23.bmp",
    "bmp/ring24.bmp", "bmp/ring25.bmp", "bmp/ring32.bmp", "bmp/ring33.bmp", "bmp/ring34.bmp",
    "bmp/ring35.bmp", "bmp/ring42.bmp", "bmp/ring43.bmp", "bmp/ring44.bmp", "bmp/ring45.bmp",
    "bmp/ring53.bmp", "bmp/ring54.bmp", "bmp/ring55.bmp", "bmp/ring61.bmp",
};

void GameScene::resetRings() {
    for (int16_t& size : ringSize) {
        size = FreeRing;
    }
    ringCount = 0;
    targetCount = 0;
    ringCursor = 0;
}

void GameScene::spawnRing(int16_t x, int16_t y, int16_t vx, int16_t vy, int16_t size,
                          int16_t type) {
    if (ringCount == RingSlots) {
        return; // full: refused without a word
    }
    while (ringSize[ringCursor] != FreeRing) {
        ringCursor = nextRingSlot(ringCursor);
    }
    ringSize[ringCursor] = size;
    ringX[ringCursor] = x;
    ringY[ringCursor] = y;
    ringVX[ringCursor] = vx;
    ringVY[ringCursor] = vy;
    ringType[ringCursor] = type;
    // Both counters stay within 0..200.
    ringCount = static_cast<int16_t>(ringCount + 1);
    if (countsTowardClear(type)) {
        targetCount = static_cast<int16_t>(targetCount + 1);
    }
    ringCursor = nextRingSlot(ringCursor);
}

void GameScene::removeRing(int16_t slot) {
    ringSize[slot] = FreeRing;
    ringCount = static_cast<int16_t>(ringCount - 1);
    if (countsTowardClear(ringType[slot])) {
        targetCount = static_cast<int16_t>(targetCount - 1);
    }
}

void GameScene::moveRings() {
    for (int16_t slot = 0; slot < RingSlots; ++slot) {
        if (ringSize[slot] == FreeRing) {
            continue;
        }
        const int radius = ringRadius[ringSize[slot]];
        // Rings start within a few hundred pixels of the screen, move at most 6 a frame and
        // are turned back or wrapped at every edge, so positions stay far inside int16.
        ringX[slot] = static_cast<int16_t>(ringX[slot] + ringVX[slot]);
        ringY[slot] = static_cast<int16_t>(ringY[slot] + ringVY[slot]);

        // The bottom reacts once the square passes 480, the top as soon as it touches 0.
        if (ringY[slot] + radius > ScreenHeight && ringVY[slot] > 0) {
            ringVY[slot] = static_cast<int16_t>(-ringVY[slot]);
        }
        if (ringY[slot] - radius <= 0 && ringVY[slot] < 0) {
            ringVY[slot] = static_cast<int16_t>(-ringVY[slot]);
        }

        // The sides look at the centre. A ring outside that moves toward the screen is left
        // alone, so streams can fly in from beyond either edge.
        if (ringX[slot] >= ScreenWidth && ringVX[slot] >= 0) {
            if (ringType[slot] == Spark) {
                removeRing(slot);
                continue;
            }
            ringX[slot] = static_cast<int16_t>(ringX[slot] - ScreenWidth);
        }
        if (ringX[slot] < 0 && ringVX[slot] <= 0) {
            if (ringType[slot] == Spark) {
                removeRing(slot);
                continue;
            }
            ringX[slot] = static_cast<int16_t>(ringX[slot] + ScreenWidth);
        }
    }
}

void GameScene::collideShip() {
    // Sparks crash the ship like any other ring.
    for (int16_t slot = 0; slot < RingSlots; ++slot) {
        if (ringSize[slot] == FreeRing) {
            continue;
        }
        const int reach = crashRadius[ringSize[slot]];
        if (ringX[slot] - reach <= playerX && playerX <= ringX[slot] + reach &&
            ringY[slot] - reach <= playerY && playerY <= ringY[slot] + reach) {
            if (ringType[slot] == Spark) {
                raiseSound(SoundEvent::SparkHit, 0, playerX);
            }
            crashShip();
            return;
        }
    }
}

void GameScene::drawRings() {
    // Slot 0 is drawn last and so lies on top.
    for (int slot = RingSlots - 1; slot >= 0; --slot) {
        if (ringSize[slot] == FreeRing) {
            continue;
        }
        const int size = ringSize[slot];
        const int radius = ringRadius[size];
        drawSprite(ringX[slot] - radius, ringY[slot] - radius,
                   ringSurfaces[ringSprite[ringType[slot]][size]], true);
    }
}
