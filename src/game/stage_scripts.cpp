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

// Stages 7, 10 to 16, 18 and 19 start empty or stream their rings in, from the table below;
// 16 and 19 also place rings on frame 0 (below).
constexpr Formation OpeningFormation[StageCount] = {
    formation(Stage0), formation(Stage1), formation(Stage2),  formation(Stage3), formation(Stage4),
    formation(Stage5), formation(Stage6), {} /* 7 */,         formation(Stage8), formation(Stage9),
    {} /* 10 */,       {} /* 11 */,       {} /* 12 */,        {} /* 13 */,       {} /* 14 */,
    {} /* 15 */,       {} /* 16 */,       formation(Stage17), {} /* 18 */,       {} /* 19 */,
};

// The step on which each stage has spawned its last ring.
constexpr uint32_t LastSpawnFrame[StageCount] = {0,   0,   0,   0,   0,   0,   0,   70, 0,   0,
                                                 300, 300, 300, 300, 341, 300, 200, 0,  641, 0};

// A value drawn as base + r % spread; a spread of 0 draws nothing and gives the base.
struct Draw {
    int16_t base;
    int16_t spread;
};

enum class Edge : int16_t { Right, Left };

// One ring on every frame from, from + every, ... up to to. It enters at the edge, moving away
// from it at the drawn speed; the draws are made in the order size, vy, speed, y.
struct Stream {
    int16_t stage;
    uint32_t from;
    uint32_t every;
    uint32_t to;
    Edge edge;
    Draw size;
    Draw vy;
    Draw speed;
    Draw y;
    int16_t type;
};

constexpr Draw Drift{-2, 5};  // vy -2..2
constexpr Draw Brisk{2, 2};   // 2 or 3 pixels a frame
constexpr Draw Lane{40, 400}; // y 40..439
constexpr Draw Still{0, 0};

// The streamed stages; on a frame that serves two rows of a stage, the upper row spawns first.
// clang-format off
constexpr Stream Streams[] = {
    // stage from every  to   edge         size    vy     speed   y           type
    {7,      1,   1,     70,  Edge::Right, {2, 0}, Still, {1, 0}, {136, 240}, 0},
    {10,     1,   2,     299, Edge::Right, {2, 0}, Drift, Brisk,  Lane,       2},
    {11,     1,   4,     299, Edge::Left,  {2, 0}, Drift, Brisk,  Lane,       2},
    {12,     1,   2,     299, Edge::Right, {2, 3}, Drift, {2, 3}, Lane,       2},
    {13,     1,   4,     299, Edge::Right, {2, 0}, Drift, Brisk,  Lane,       2}, // odd frames,
    {13,     2,   6,     299, Edge::Left,  {2, 0}, Drift, Brisk,  Lane,       2}, // even ones
    {14,     1,   4,     341, Edge::Right, {2, 0}, Drift, Brisk,  Lane,       3},
    {14,     1,   17,    341, Edge::Right, {3, 0}, Drift, Brisk,  Lane,       2},
    {15,     1,   2,     299, Edge::Right, {2, 0}, Drift, {4, 3}, Lane,       2},
    {16,     1,   2,     199, Edge::Right, {2, 0}, Drift, Brisk,  Lane,       2},
    {18,     1,   128,   641, Edge::Right, {4, 0}, Still, {1, 0}, {240, 0},   0},
};
// clang-format on

constexpr bool runsOn(const Stream& s, uint32_t f) {
    return f >= s.from && f <= s.to && (f - s.from) % s.every == 0;
}

// Stage 16 also scatters still obstacles anywhere on the screen, the ship's start included.
constexpr int16_t ScatterStage = 16;
constexpr int ScatterRings = 40;

// Stage 19 flies the title word in twice: once from just right of the middle, once from beyond
// the edge.
constexpr int16_t WordStage = 19;
constexpr int16_t WordOneX = 500;
constexpr int16_t WordOneY = 80;
constexpr int16_t WordTwoX = 800;
constexpr int16_t WordTwoY = 250;

// A fresh draw reduced to 0..n-1; always far inside int16.
int16_t roll(int n) {
    return static_cast<int16_t>(nextRandom() % n);
}

int16_t draw(Draw d) {
    return d.spread == 0 ? d.base : static_cast<int16_t>(d.base + roll(d.spread));
}

void spawnFromStream(GameScene& game, const Stream& s) {
    const int16_t size = draw(s.size);
    const int16_t vy = draw(s.vy);
    const int16_t speed = draw(s.speed);
    const int16_t y = draw(s.y);
    if (s.edge == Edge::Right) {
        game.spawnRing(RightEdgeX, y, static_cast<int16_t>(-speed), vy, size, s.type);
    } else {
        game.spawnRing(LeftEdgeX, y, speed, vy, size, s.type);
    }
}

void spawnScatter(GameScene& game) {
    for (int i = 0; i < ScatterRings; ++i) {
        const int16_t y = roll(ScreenHeight); // y first
        const int16_t x = roll(ScreenWidth);
        game.spawnRing(x, y, 0, 0, 2, 3);
    }
}

void spawnWord(GameScene& game, int16_t left, int16_t top) {
    // Points are at most 402 x 134, so every position fits int16.
    for (const WordPoint& p : TitleWordPoints) {
        game.spawnRing(static_cast<int16_t>(p.x + left), static_cast<int16_t>(p.y + top), -1, 0, 2,
                       0);
    }
}

void spawnOpening(GameScene& game) {
    const Formation& opening = OpeningFormation[game.stage];
    for (int i = 0; i < opening.count; ++i) {
        const OpeningRing& r = opening.rings[i];
        game.spawnRing(r.x, r.y, r.vx, r.vy, r.size, r.type);
    }
    if (game.stage == ScatterStage) {
        spawnScatter(game);
    }
    if (game.stage == WordStage) {
        spawnWord(game, WordOneX, WordOneY);
        spawnWord(game, WordTwoX, WordTwoY);
    }
}

} // namespace

void GameScene::runStageScript() {
    if (spawnDone == 0 && stage >= 0 && stage < StageCount) {
        const uint32_t f = stageFrame;
        if (f == 0) {
            spawnOpening(*this);
        }
        for (const Stream& s : Streams) {
            if (s.stage == stage && runsOn(s, f)) {
                spawnFromStream(*this, s);
            }
        }
        if (f == LastSpawnFrame[stage]) {
            spawnDone = 1;
        }
    }
    // Counts on after the last spawn: the time shown and handed to the result. Unsigned, so
    // even 2^32 frames (four years) would only wrap.
    ++stageFrame;
}
