// Shared by the front-end scene tests: scripted buttons, the scene globals pointed at test
// instances, and a readable back buffer.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "app/scene.h"
#include "app/scene_table.h"
#include "platform/core/display.h"
#include "platform/core/headless_backend.h"
#include "platform/core/input.h"

// Hands pollInput whatever buttons the test holds down for the next frame.
class HeldButtons final : public InputSource {
  public:
    void sample(InputFrame& frame) override { frame = next; }
    void hold(const std::vector<Button>& buttons) {
        next = InputFrame{};
        for (Button b : buttons) {
            next.down[b] = 1;
        }
    }
    void release() { next = InputFrame{}; }

  private:
    InputFrame next{};
};

// Points the scene globals and the input at the test's own objects, and puts everything back.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const SceneRow& row : sceneTable) {
            savedGlobals.push_back(row.global());
        }
        savedCurrent = currentScene;
        savedPending = pendingScene;
        savedSource = inputSource();
        pendingScene = nullptr;
        setInputSource(&buttons);
        clearInput();
    }
    void TearDown() override {
        for (size_t i = 0; i < sceneTable.size(); ++i) {
            sceneTable[i].setGlobal(savedGlobals[i]);
        }
        currentScene = savedCurrent;
        pendingScene = savedPending;
        setInputSource(savedSource);
        clearInput();
    }

    HeldButtons buttons;

  private:
    std::vector<Scene*> savedGlobals;
    Scene* savedCurrent = nullptr;
    Scene* savedPending = nullptr;
    InputSource* savedSource = nullptr;
};

using Pixel = std::pair<int, int>; // (x, y)

// A display with a headless backend for the test's lifetime; surfaces die with it.
class DrawingSceneTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        ASSERT_TRUE(initDisplay(backend, 640, 480, 16));
    }
    void TearDown() override {
        shutdownDisplay();
        SceneTest::TearDown();
    }

    static Surface solidSurface(int width, int height, uint16_t colour) {
        Surface surface = createSurface(width, height);
        std::vector<uint16_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                     colour);
        fillSurfacePixels(surface, pixels.data());
        return surface;
    }
    // A black full-screen background, so every lit pixel afterwards was drawn over it.
    static Surface blackBackground() { return createSurface(640, 480); }
    static Surface dot() { return solidSurface(1, 1, 0xFFFF); }

    static std::set<Pixel> litPixels() {
        const PixelView view = backBufferView();
        std::set<Pixel> lit;
        for (int y = 0; y < view.height; ++y) {
            for (int x = 0; x < view.width; ++x) {
                if (view.pixels[y * view.pitch + x] != 0) {
                    lit.insert({x, y});
                }
            }
        }
        return lit;
    }
    static std::set<Pixel> box(int left, int top, int width, int height) {
        std::set<Pixel> pixels;
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) {
                pixels.insert({x, y});
            }
        }
        return pixels;
    }

  private:
    HeadlessBackend backend;
};
