#include "app/scene.h"

#include "app/shell.h"

Scene* currentScene = nullptr;
Scene* pendingScene = nullptr;
TitleScene* titleScene = nullptr;
SelectScene* selectScene = nullptr;
GameScene* gameScene = nullptr;
ResultScene* resultScene = nullptr;

void Scene::activate() {
    pendingScene = this;
}

void Scene::onEscape() {
    quitApplication();
}
