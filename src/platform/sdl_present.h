// Shows the 640 x 480 back buffer in the window: as large as 4:3 allows, black bars around it,
// nearest-neighbour scaling.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pause_card.h"
#include "platform/scaling.h"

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

    // Which way the last frame was shown, for benchmarks and diagnostics.
    const char* rendererName() const;
    bool scalesItself() const { return widening; }

  private:
    bool createTextures();
    void destroyTextures();
    bool fitScaledTexture(const PictureRect& target);
    void show(const uint16_t* pixels, int pitchPixels);
    void presentScaled(const uint16_t* pixels, int pitchPixels, const PictureRect& target);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr; // the picture at its own size
    int width = 0;
    int height = 0;
    bool lost = false;
    Card card = Card::None;
    const uint16_t* lastPixels = nullptr;
    int lastPitch = 0;
    std::vector<uint16_t> carded; // the picture with the card over it

    // SDL's software renderer scales slowly; with it, the picture is scaled here into a texture
    // of the shown size, which SDL then copies 1:1.
    bool widening = false;
    bool wide32 = false; // the scaled texture is 32-bit XRGB, the window surface's usual format
    SDL_Texture* scaled = nullptr;
    int scaledWidth = 0;
    int scaledHeight = 0;
};
