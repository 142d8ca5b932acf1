// Every scene of the game, one row each: the shell makes and destroys them from this table and
// the scene tests save and restore their globals from it, so a new scene is its class and one
// row in scene_table.cpp.
#pragma once

#include <memory>
#include <span>

#include "app/scene.h"

struct SceneRow {
    // Makes the scene, value-initialised (every field zero until its entry points run), and
    // points its global at it.
    std::unique_ptr<Scene> (*make)();
    // The scene's global, read and set; destroying the scenes sets it to null.
    Scene* (*global)();
    void (*setGlobal)(Scene* scene);
};

template <typename SceneType, SceneType** Global> constexpr SceneRow sceneRow() {
    return SceneRow{
        []() -> std::unique_ptr<Scene> {
            auto scene = std::make_unique<SceneType>();
            *Global = scene.get();
            return scene;
        },
        []() -> Scene* { return *Global; },
        [](Scene* scene) { *Global = static_cast<SceneType*>(scene); },
    };
}

extern const std::span<const SceneRow> sceneTable;
