// The player's ship: lives, movement, auto-repeat fire, the crash with its debris, the banners.
#include "game/game_scene.h"

#include "app/random.h"
#include "platform/core/input.h"
#include "platform/sound/sound_events.h"

namespace {

constexpr int16_t StartLives = 3;
constexpr int16_t StartX = 100;
constexpr int16_t StartY = 240;
constexpr int16_t SpawnInvincibility = 90;
constexpr int16_t PlayerStep = 3;
constexpr int16_t MinPlayerX = 20;
constexpr int16_t MaxPlayerX = 620;
constexpr int16_t MinPlayerY = 20;
constexpr int16_t MaxPlayerY = 460;
constexpr int16_t FireRepeat = 5; // a held button fires every sixth frame

// The ship's picture stands this far up and left of its centre.
constexpr int ShipLeft = 24;
constexpr int ShipTop = 17;
constexpr int LifeIconSpacing = 16;
constexpr int BannerX = 120;
constexpr int BannerFall = 10; // pixels per frame
constexpr int BannerStartY = -80;
constexpr int DebrisSpread = 301; // offsets -150..150
constexpr int DebrisOffset = 3;

int bannerY(int16_t timer) {
    return BannerFall * timer + BannerStartY;
}

// A step that would leave the range is refused whole, not cut short at the bound.
int16_t steppedWithin(int16_t position, int step, int16_t low, int16_t high) {
    const int moved = position + step;
    // In range, so it fits int16.
    return moved >= low && moved <= high ? static_cast<int16_t>(moved) : position;
}

} // namespace

void GameScene::resetPlayer() {
    lives = StartLives;
    score = 0;
    shownScore = 0;
    maxCombo = 0;
    respawn();
}

void GameScene::respawn() {
    playerX = StartX;
    playerY = StartY;
    fireCooldown = 0;
    combo = 0;
    comboTimer = 0;
    invincibleTimer = SpawnInvincibility;
}

void GameScene::controlPlayer() {
    int stepX = 0;
    if (isHeld(Right)) {
        stepX += PlayerStep;
    }
    if (isHeld(Left)) {
        stepX -= PlayerStep;
    }
    int stepY = 0;
    if (isHeld(Up)) {
        stepY -= PlayerStep;
    }
    if (isHeld(Down)) {
        stepY += PlayerStep;
    }
    playerX = steppedWithin(playerX, stepX, MinPlayerX, MaxPlayerX);
    playerY = steppedWithin(playerY, stepY, MinPlayerY, MaxPlayerY);

    if (isHeld(Fire)) {
        if (fireCooldown == 0) {
            fireShot(); // the cooldown restarts even when the table was full
            fireCooldown = FireRepeat;
        } else {
            fireCooldown = static_cast<int16_t>(fireCooldown - 1); // 1..5 here
        }
    } else {
        fireCooldown = 0;
    }
}

void GameScene::crashShip() {
    lives = static_cast<int16_t>(lives - 1); // only a ship in play crashes, so lives was 1..3
    score /= 2;
    state = Crash;
    stateTimer = 0;
    raiseSound(SoundEvent::Crash, 0, playerX);
    for (int i = 0; i < DebrisPieces; ++i) {
        // Two draws per piece, x first; -150..150 fits int16.
        debrisX[i] = static_cast<int16_t>(nextRandom() % DebrisSpread - 150);
        debrisY[i] = static_cast<int16_t>(nextRandom() % DebrisSpread - 150);
    }
}

void GameScene::updateCrash() {
    stateTimer = static_cast<int16_t>(stateTimer + 1); // 1..56 within a crash
    if (stateTimer != StateFrames) {
        return;
    }
    if (lives != 0) {
        state = Play;
        respawn();
    } else {
        state = Over;
        stateTimer = 0;
        raiseSound(SoundEvent::GameOver);
    }
}

void GameScene::drawShip() {
    // Blinks while invulnerable; the timer is never negative.
    if (invincibleTimer % 2 == 0) {
        drawSprite(playerX - ShipLeft, playerY - ShipTop, playerSurface, true);
    }
}

void GameScene::drawLives() {
    // Spare ships only; the one in play is not shown.
    for (int k = 0; k < lives - 1; ++k) {
        drawSprite(LifeIconSpacing * k, 0, lifeSurface, true);
    }
}

void GameScene::drawDebris() {
    const int t = stateTimer;
    for (int i = 0; i < DebrisPieces; ++i) {
        // Integer division truncates toward zero, as the flight lines need.
        const int x = playerX + debrisX[i] * t / StateFrames + DebrisOffset;
        const int y = playerY + debrisY[i] * t / StateFrames + DebrisOffset;
        drawSprite(x, y, crashSurface, true);
    }
}

void GameScene::drawReadyBanner() {
    Surface banner = stateTimer <= LastReadyFrame ? readySurface : goSurface;
    drawSprite(BannerX, bannerY(stateTimer), banner, true);
}

void GameScene::drawClearBanner() {
    drawSprite(BannerX, bannerY(stateTimer), clearSurface, true);
}

void GameScene::drawOverBanner() {
    drawSprite(BannerX, bannerY(stateTimer), overSurface, true);
}
