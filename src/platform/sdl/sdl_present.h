// Shows the 640 x 480 back buffer in the window, nearest-neighbour scaled and placed by the
// scaling rule with black borders, and the pause card over it while no frames run.
//
// The picture is widened straight into the window's surface, which SDL hands to the display
// server as it is; where there is no window surface to draw in, or the user names a renderer in
// SDL_RENDER_DRIVER, it goes through an SDL renderer instead.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/pause_card.h"
#include "platform/core/scaling.h"
#include "platform/core/widen.h"
#include "platform/sdl/sdl_handles.h"

class SdlPresenter {
  public:
    SdlPresenter() = default;
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;
    ~SdlPresenter() { close(); }

    bool open(SDL_Window* window, int width, int height, std::string& error);
    void close();
    // The renderer's textures went away (render targets or the device were reset).
    void markLost() { lost = true; }
    void restore();
    void present(const uint16_t* pixels, int pitchPixels);

    // The card over the picture from now on; shown at once over the last picture when it
    // changes, since no frame may come to show it while paused or inactive.
    void setCard(Card card);
    // Shows the last picture again (with the card), e.g. after the window was exposed or resized
    // while no frames run. The back buffer is left alone between frames, so it still holds it.
    void presentAgain();
    // The window was uncovered: the borders are sent to the display again with the next picture.
    void markExposed() { exposed = true; }
    void setScaling(Scaling rule);

    // Which way frames are shown, for benchmarks and diagnostics.
    const char* rendererName() const;
    bool scalesItself() const { return widening; }
    bool drawsIntoWindowSurface() const { return surfacePath; }

  private:
    bool openRenderer(std::string& error);
    bool createTextures();
    void destroyTextures();
    bool fitScaledTexture(const PictureRect& target);
    void show(ShownPicture picture);
    void showInWindowSurface(const uint16_t* pixels, int pitchPixels);
    void showThroughRenderer(const uint16_t* pixels, int pitchPixels);

    SDL_Window* window = nullptr;
    int width = 0;
    int height = 0;
    Scaling scaling = Scaling::Auto;
    CardedPicture carded;

    // Drawing into the window surface: the surface and the placement its borders were cleared
    // for; any change clears them again.
    bool surfacePath = false;
    OutputPixels surfacePixels = OutputPixels::Xrgb32;
    SDL_Surface* clearedSurface = nullptr;
    int clearedWidth = 0;
    int clearedHeight = 0;
    PictureRect placed{0, 0, 0, 0};
    bool exposed = false;

    SdlRendererHandle renderer;
    SdlTextureHandle texture; // the picture at its own size
    bool lost = false;
    // SDL's software renderer scales slowly; with it, the picture is scaled here into a texture
    // of the shown size, which SDL then copies 1:1.
    bool widening = false;
    bool wide32 = false; // the scaled texture is 32-bit XRGB, the window surface's usual format
    SdlTextureHandle scaled;
    int scaledWidth = 0;
    int scaledHeight = 0;
};
