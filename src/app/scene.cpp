/*
 * Holds the scene pointers and the default activation and Escape handling.
 */
#include "app/scene.h"

#include "app/shell.h"

Scene* currentScene = nullptr;
Scene* pendingScene = nullptr;

void Scene::activate() {
    pendingScene = this;
}

void Scene::onEscape() {
    quitApplication();
}
