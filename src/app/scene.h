// The screens of the game. Each scene's header names it by a global that other scenes
// activate it through; sceneTable (scene_table.h) makes them all.
#pragma once

class TraceLine;

class Scene {
  public:
    // Asks the shell to switch to this scene at the end of the current loop pass.
    virtual void activate();
    virtual ~Scene() = default;
    virtual void enter() {}
    virtual void leave() {}
    virtual void frame() {}
    // Escape released while this scene is current; quits unless a scene says otherwise.
    virtual void onEscape();
    // The scene's name in the trace, and its own keys after the common ones; a scene with no
    // name is traced as null.
    virtual const char* traceName() const { return nullptr; }
    virtual void writeTraceFields(TraceLine& line) const { (void)line; }
};

extern Scene* currentScene;
extern Scene* pendingScene;
