// The title: the game's name in rings flying between two places, and a blinking prompt.
#pragma once

#include <cstdint>

#include "app/scene.h"
#include "game/title_word.h"
#include "platform/core/display.h"

struct WordPlace {
    int16_t x;
    int16_t y;
};

constexpr WordPlace PlaceA{50, 20};
constexpr WordPlace PlaceB{150, 190};
constexpr int16_t PhaseFrames = 30;

class TitleScene : public Scene {
  public:
    void enter() override;
    void leave() override;
    void frame() override;
    const char* traceName() const override;
    void writeTraceFields(TraceLine& line) const override;

    void update();
    void draw();
    void shuffleOrder();
    void drawWord(WordPlace place);
    void drawWordFlight(WordPlace from, WordPlace to);
    void drawPrompt();

    Surface backSurface;
    Surface ringSurface;
    Surface pressSurface;
    int16_t phase;
    int16_t order[TitleWordPointCount];
    int16_t phaseFrame;
};

// The run's title scene, from its row of sceneTable; null outside a run.
inline TitleScene* titleScene = nullptr;
