// The content of the 20 stages: what each spawns, where, and on which frame of its script.
#include "game/game_scene.h"

#include <cstdint>

#include "app/constants.h"
#include "app/random.h"
#include "game/title_word.h"

namespace {

constexpr int16_t RightEdgeX = 639;
constexpr int16_t LeftEdgeX = 0;

struct OpeningRing {
    int16_t x;
    int16_t y;
    int16_t vx;
    int16_t vy;
    int16_t size;
    int16_t type;
};

// The rings that stand on screen from the start, spawned on frame 0 in this order.
constexpr OpeningRing Stage0[] = {{500, 240, 0, 0, 4, 0}};
constexpr OpeningRing Stage1[] = {
    {500, 140, -2, -2, 3, 0}, {500, 240, -2, 0, 4, 0}, {500, 340, -2, 2, 3, 0}};
constexpr OpeningRing Stage2[] = {{500, 340, 0, 0, 4, 1}};
constexpr OpeningRing Stage3[] = {{500, 240, 0, 1, 5, 0}};
constexpr OpeningRing Stage4[] = {{500, 240, 0, 1, 5, 1}};
constexpr OpeningRing Stage5[] = {{500, 120, -1, 0, 5, 0}, {500, 360, -1, 0, 5, 0}};
constexpr OpeningRing Stage6[] = {{500, 240, -1, 1, 5, 0}, {500, 240, -1, -1, 5, 3}};
constexpr OpeningRing Stage8[] = {{500, 240, 0, 0, 5, 4}, {500, 240, 0, 0, 4, 0}};
constexpr OpeningRing Stage9[] = {{120, 120, -1, 0, 4, 3}, {320, 120, -1, 0, 4, 3},
                                  {540, 120, -1, 0, 4, 3}, {120, 360, -1, 0, 4, 3},
                                  {320, 360, -1, 0, 4, 3}, {540, 360, -1, 0, 4, 3},
                                  {500, 240, -1, 0, 5, 0}};
constexpr OpeningRing Stage17[] = {{500, 120, -1, 0, 4, 0},
                                   {440, 180, -1, 0, 4, 3},
                                   {500, 240, -1, 0, 4, 2},
                                   {440, 300, -1, 0, 4, 4},
                                   {500, 360, -1, 0, 4, 1}};

struct Formation {
    const OpeningRing* rings;
    int count;
};

template <int N> constexpr Formation formation(const OpeningRing (&rings)[N]) {
    return Formation{rings, N};
}

// Stages 7, 10 to 16, 18 and 19 start empty or build their start in code below.
constexpr Formation OpeningFormation[StageCount] = {
    formation(Stage0), formation(Stage1), formation(Stage2),  formation(Stage3), formation(Stage4),
    formation(Stage5), formation(Stage6), {} /* 7 */,         formation(Stage8), formation(Stage9),
    {} /* 10 */,       {} /* 11 */,       {} /* 12 */,        {} /* 13 */,       {} /* 14 */,
    {} /* 15 */,       {} /* 16 */,       formation(Stage17), {} /* 18 */,       {} /* 19 */,
};

// The step on which each stage has spawned its last ring.
constexpr uint32_t LastSpawnFrame[StageCount] = {0,   0,   0,   0,   0,   0,   0,   70, 0,   0,
                                                 300, 300, 300, 300, 341, 300, 200, 0,  641, 0};

// The title word flies in twice: once from just right of the middle, once from beyond the edge.
constexpr int16_t WordOneX = 500;
constexpr int16_t WordOneY = 80;
constexpr int16_t WordTwoX = 800;
constexpr int16_t WordTwoY = 250;

bool isOdd(uint32_t f) {
    return f % 2 == 1;
}

// A fresh draw reduced to 0..n-1; always far inside int16.
int16_t roll(int n) {
    return static_cast<int16_t>(nextRandom() % n);
}

} // namespace

// Draws vy, then vx, then y, in that order.
void GameScene::spawnFromRight(int16_t size, int16_t type) {
    const int16_t vy = static_cast<int16_t>(roll(5) - 2);
    const int16_t vx = static_cast<int16_t>(-2 - roll(2));
    const int16_t y = static_cast<int16_t>(40 + roll(400));
    spawnRing(RightEdgeX, y, vx, vy, size, type);
}

void GameScene::spawnFromLeft(int16_t size, int16_t type) {
    const int16_t vy = static_cast<int16_t>(roll(5) - 2);
    const int16_t vx = static_cast<int16_t>(2 + roll(2));
    const int16_t y = static_cast<int16_t>(40 + roll(400));
    spawnRing(LeftEdgeX, y, vx, vy, size, type);
}

void GameScene::runStageScript() {
    if (spawnDone == 0 && stage >= 0 && stage < StageCount) {
        const uint32_t f = stageFrame;
        if (f == 0) {
            const Formation& opening = OpeningFormation[stage];
            for (int i = 0; i < opening.count; ++i) {
                const OpeningRing& r = opening.rings[i];
                spawnRing(r.x, r.y, r.vx, r.vy, r.size, r.type);
            }
        }

        switch (stage) {
        case 7:
            if (f >= 1 && f <= 70) {
                const int16_t y = static_cast<int16_t>(136 + roll(240));
                spawnRing(RightEdgeX, y, -1, 0, 2, 0);
            }
            break;
        case 10:
            if (isOdd(f) && f <= 299) {
                spawnFromRight(2, 2);
            }
            break;
        case 11:
            if (f % 4 == 1 && f <= 299) {
                spawnFromLeft(2, 2);
            }
            break;
        case 12:
            if (isOdd(f) && f <= 299) {
                const int16_t size = static_cast<int16_t>(2 + roll(3));
                const int16_t vy = static_cast<int16_t>(roll(5) - 2);
                const int16_t vx = static_cast<int16_t>(-2 - roll(3));
                const int16_t y = static_cast<int16_t>(40 + roll(400));
                spawnRing(RightEdgeX, y, vx, vy, size, 2);
            }
            break;
        case 13:
            // Odd and even frames: the two streams never spawn on one frame.
            if (f % 4 == 1 && f <= 299) {
                spawnFromRight(2, 2);
            }
            if (f % 6 == 2 && f <= 299) {
                spawnFromLeft(2, 2);
            }
            break;
        case 14:
            // On frames that serve both, the type-3 ring comes first.
            if (f % 4 == 1 && f <= 341) {
                spawnFromRight(2, 3);
            }
            if (f % 17 == 1 && f <= 341) {
                spawnFromRight(3, 2);
            }
            break;
        case 15:
            if (isOdd(f) && f <= 299) {
                const int16_t vy = static_cast<int16_t>(roll(5) - 2);
                const int16_t vx = static_cast<int16_t>(-4 - roll(3));
                const int16_t y = static_cast<int16_t>(40 + roll(400));
                spawnRing(RightEdgeX, y, vx, vy, 2, 2);
            }
            break;
        case 16:
            if (f == 0) {
                // Still obstacles anywhere on the screen, the ship's start included; y first.
                for (int i = 0; i < 40; ++i) {
                    const int16_t y = roll(480);
                    const int16_t x = roll(640);
                    spawnRing(x, y, 0, 0, 2, 3);
                }
            }
            if (isOdd(f) && f <= 199) {
                spawnFromRight(2, 2);
            }
            break;
        case 18:
            if (f % 128 == 1 && f <= 641) {
                spawnRing(RightEdgeX, 240, -1, 0, 4, 0);
            }
            break;
        case 19:
            if (f == 0) {
                // Points are at most 402 x 134, so every position fits int16.
                for (const WordPoint& p : TitleWordPoints) {
                    spawnRing(static_cast<int16_t>(p.x + WordOneX),
                              static_cast<int16_t>(p.y + WordOneY), -1, 0, 2, 0);
                }
                for (const WordPoint& p : TitleWordPoints) {
                    spawnRing(static_cast<int16_t>(p.x + WordTwoX),
                              static_cast<int16_t>(p.y + WordTwoY), -1, 0, 2, 0);
                }
            }
            break;
        default:
            break;
        }

        if (f == LastSpawnFrame[stage]) {
            spawnDone = 1;
        }
    }
    // Counts on after the last spawn: the time shown and handed to the result. Unsigned, so
    // even 2^32 frames (four years) would only wrap.
    ++stageFrame;
}
