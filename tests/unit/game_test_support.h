// Shared by the game scene tests: one attempt driven update by update, with scripted buttons,
// the scene globals pointed at test instances and the random generator seeded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "app/random.h"
#include "game/game_scene.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes_test_support.h"

// Also usable for drawing tests: pass DrawingSceneTest as the base.
template <typename Base> class GameTestOf : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        savedRandom = randomState;
        seedRandom(12345);
        selectScene = &select;
        resultScene = &result;
        gameScene = &game;
    }
    void TearDown() override {
        game.leave();
        randomState = savedRandom;
        Base::TearDown();
    }

    // startStage and enter, as the stage select and the shell would; the switch is forgotten.
    void begin(int16_t stage) {
        game.startStage(stage);
        game.enter();
        pendingScene = nullptr;
    }
    // One update with these buttons held.
    void step(std::initializer_list<Button> held = {}) {
        this->buttons.hold(held);
        pollInput();
        game.update();
    }
    void steps(int count, std::initializer_list<Button> held = {}) {
        for (int i = 0; i < count; ++i) {
            step(held);
        }
    }
    // Through the Ready wait into the first Play update.
    void beginPlay(int16_t stage) {
        begin(stage);
        steps(StateFrames);
        ASSERT_EQ(game.state, Play);
    }
    // A stage number outside 0..19 spawns nothing and never clears: an empty playfield.
    static constexpr int16_t EmptyStage = 20;

    // Spawns a ring and returns its slot (the cursor stops one past it), or -1 when refused.
    int16_t spawnAt(int16_t x, int16_t y, int16_t vx, int16_t vy, int16_t size, int16_t type) {
        const int16_t before = game.ringCount;
        game.spawnRing(x, y, vx, vy, size, type);
        if (game.ringCount == before) {
            return -1;
        }
        return static_cast<int16_t>((game.ringCursor + RingSlots - 1) % RingSlots);
    }

    SelectScene select;
    ResultScene result{};
    GameScene game{};

  private:
    uint32_t savedRandom = 0;
};

using GameTest = GameTestOf<SceneTest>;
using GameDrawingTest = GameTestOf<DrawingSceneTest>;
