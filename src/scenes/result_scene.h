// The tally of a cleared stage: two bonuses, the total, and a new best score.
#pragma once

#include <cstdint>

#include "app/scene.h"
#include "platform/core/display.h"

enum ResultRow { MaxCombo = 0, Seconds = 1, Score = 2, ComboBonus = 3, TimeBonus = 4, Total = 5 };
constexpr int ResultRowCount = 6;

class ResultScene : public Scene {
  public:
    void showResult(int16_t stage, uint32_t score, int16_t maxCombo, uint32_t frameCount);
    void enter() override;
    void leave() override;
    void frame() override;
    const char* traceName() const override;
    void writeTraceFields(TraceLine& line) const override;

    void update();
    void draw();
    // The next shown value: the largest of 1, 1+77, ... 1+77+...+77^5 that stays within target.
    static uint32_t countUp(uint32_t target, uint32_t current);

    Surface resultSurface;
    Surface digitSurface;
    Surface ballSurface;
    int16_t stage;
    uint32_t finalValues[ResultRowCount];
    uint32_t shownValues[ResultRowCount];
    uint32_t shownBest;
    int16_t step;
    int16_t orbitPhase;
    int32_t newBest;
};

// The run's result scene, from its row of sceneTable; null outside a run.
inline ResultScene* resultScene = nullptr;
