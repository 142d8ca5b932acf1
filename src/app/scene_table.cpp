/*
 * Lists the scenes in a constant table; sceneTable is a view of these rows, which live as long as
 * the program.
 */
#include "app/scene_table.h"

#include "game/game_scene.h"
#include "scenes/result_scene.h"
#include "scenes/select_scene.h"
#include "scenes/title_scene.h"

namespace {

// Made in this order at start-up.
constexpr SceneRow rows[] = {
    sceneRow<GameScene, &gameScene>(),
    sceneRow<SelectScene, &selectScene>(),
    sceneRow<ResultScene, &resultScene>(),
    sceneRow<TitleScene, &titleScene>(),
};

} // namespace

const std::span<const SceneRow> sceneTable = rows;
