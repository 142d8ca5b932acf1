// The 20 shot slots: firing from the ship's nose, flight to the right, hits on rings, drawing.
#include "game/game_scene.h"

#include "platform/sound/sound_events.h"

namespace {

constexpr int16_t NoseOffset = 24; // the shot leaves this far right of the ship's centre
constexpr int16_t ShotSpeed = 8;
constexpr int16_t ShotLastX = 620; // a shot beyond this is gone
constexpr int ShotLeft = 4;        // the shot picture stands this far up and left of its centre
constexpr int ShotTop = 3;

int16_t nextShotSlot(int16_t slot) {
    return static_cast<int16_t>((slot + 1) % ShotSlots);
}

} // namespace

void GameScene::resetShots() {
    for (int16_t& x : shotX) {
        x = FreeShot;
    }
    shotCursor = 0;
    shotCount = 0;
}

void GameScene::fireShot() {
    if (shotCount == ShotSlots) {
        return;
    }
    // A free slot exists, so the search ends.
    while (shotX[shotCursor] != FreeShot) {
        shotCursor = nextShotSlot(shotCursor);
    }
    // The ship is at most at x 620, so the nose is at most 644.
    shotX[shotCursor] = static_cast<int16_t>(playerX + NoseOffset);
    shotY[shotCursor] = playerY;
    raiseSound(SoundEvent::Shot, 0, shotX[shotCursor]);
    shotCount = static_cast<int16_t>(shotCount + 1); // below 20 before
    shotCursor = nextShotSlot(shotCursor);
}

void GameScene::removeShot(int16_t slot) {
    shotX[slot] = FreeShot;
    shotCount = static_cast<int16_t>(shotCount - 1); // the slot was live
}

void GameScene::moveShots() {
    for (int16_t slot = 0; slot < ShotSlots; ++slot) {
        if (shotX[slot] == FreeShot) {
            continue;
        }
        // Live shots are at most at 644 before the move, so 652 at most after it.
        shotX[slot] = static_cast<int16_t>(shotX[slot] + ShotSpeed);
        if (shotX[slot] > ShotLastX) {
            removeShot(slot);
        }
    }
}

void GameScene::collideShots() {
    for (int16_t shot = 0; shot < ShotSlots; ++shot) {
        if (shotX[shot] == FreeShot) {
            continue;
        }
        const int x = shotX[shot];
        const int y = shotY[shot];
        // The lowest slot wins; pieces spawned by an earlier hit are already in the table.
        for (int16_t ring = 0; ring < RingSlots; ++ring) {
            if (ringSize[ring] == FreeRing || ringType[ring] == Spark) {
                continue;
            }
            const int radius = ringRadius[ringSize[ring]];
            if (ringX[ring] - radius <= x && x <= ringX[ring] + radius &&
                ringY[ring] - radius <= y && y <= ringY[ring] + radius) {
                removeShot(shot);
                hitRing(ring);
                break;
            }
        }
    }
}

void GameScene::drawShots() {
    for (int slot = 0; slot < ShotSlots; ++slot) {
        if (shotX[slot] != FreeShot) {
            drawSprite(shotX[slot] - ShotLeft, shotY[slot] - ShotTop, shotSurface, true);
        }
    }
}
