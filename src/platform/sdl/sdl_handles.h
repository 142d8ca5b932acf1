// Owners of SDL's objects: each is destroyed exactly once, when its owner goes or is reset.
#pragma once

#include <SDL.h>

#include <memory>

struct SdlDestroyer {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    void operator()(SDL_GameController* pad) const { SDL_GameControllerClose(pad); }
    void operator()(SDL_Joystick* stick) const { SDL_JoystickClose(stick); }
};

using SdlWindowHandle = std::unique_ptr<SDL_Window, SdlDestroyer>;
// A renderer's textures go with it: destroy (reset) them first.
using SdlRendererHandle = std::unique_ptr<SDL_Renderer, SdlDestroyer>;
using SdlTextureHandle = std::unique_ptr<SDL_Texture, SdlDestroyer>;
using SdlSurfaceHandle = std::unique_ptr<SDL_Surface, SdlDestroyer>;
using SdlPadHandle = std::unique_ptr<SDL_GameController, SdlDestroyer>;
using SdlJoystickHandle = std::unique_ptr<SDL_Joystick, SdlDestroyer>;
