/*
 * Puts a 16-bit RGB565 picture on an SDL window by one of two paths that open chooses: scaled
 * directly into the window surface, or sent through an SDL renderer. present, presentAgain and
 * setCard all fetch the picture from carded and pass it to show, which picks the path. Setting
 * clearedSurface to null is the shared signal that placement and borders must be worked out again
 * on the surface path. open must come before any picture, and on the renderer path markLost
 * followed by restore rebuilds the textures.
 */
#include "platform/sdl/sdl_present.h"

#include <cstring>

namespace {

// Both formats take four bytes and keep red, green and blue in the same places; they differ only
// in whether the top byte is alpha or unused.
bool isXrgb32(Uint32 format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// The formats the picture is widened into; any other goes through a renderer.
bool widenableFormat(Uint32 format, OutputPixels& pixels) {
    if (isXrgb32(format)) {
        pixels = OutputPixels::Xrgb32;
        return true;
    }
    if (format == SDL_PIXELFORMAT_RGB565) {
        pixels = OutputPixels::Rgb565;
        return true;
    }
    return false;
}

bool userChoseRenderer() {
    // Set in the environment or by the program.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    // An empty value counts as no choice.
    return chosen != nullptr && *chosen != '\0';
}

// The -1 for a missing driver can go straight to SDL_CreateRenderer, where it means the first
// driver that suits the flags.
int renderDriverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

int bytesPerPixel(OutputPixels pixels) {
    return pixels == OutputPixels::Xrgb32 ? 4 : 2;
}

} // namespace

bool SdlPresenter::open(SDL_Window* target, int pictureWidth, int pictureHeight,
                        std::string& error) {
    window = target;
    width = pictureWidth;
    height = pictureHeight;
    carded.open(width, height);
    // The window surface is then plain memory the display server reads (shared memory on X11);
    // drawing it through OpenGL instead took 11 ms a frame with Mesa's software rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    clearedSurface = nullptr;
    surfacePath = false;
    // The surface path needs all three: no renderer named, a picture narrow enough for
    // widenPicture, and a surface in a format it can write. Otherwise openRenderer runs and its
    // result becomes that of open.
    if (!userChoseRenderer() && width <= MaxWidenedSourceWidth) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window);
        surfacePath = surface != nullptr && widenableFormat(surface->format->format, surfacePixels);
    }
    widening = surfacePath;
    return surfacePath || openRenderer(error);
}

bool SdlPresenter::openRenderer(std::string& error) {
    // Nearest-neighbour: every pixel of the picture becomes a sharp block.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // SDL's software renderer unless the user names another: Mesa's OpenGL (running on the
    // processor) cost 10 ms of processor time a frame and 70 MB more, just for being loaded.
    if (userChoseRenderer()) {
        renderer.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED));
    } else {
        renderer.reset(SDL_CreateRenderer(window, renderDriverIndex("software"), 0));
    }
    // Second try with any driver and no flags, for when the wanted renderer cannot be had.
    if (renderer == nullptr) {
        renderer.reset(SDL_CreateRenderer(window, -1, 0));
    }
    if (renderer == nullptr) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer.get(), &info);
    // Other renderers stretch the texture themselves. Should SDL_GetRendererInfo fail, info stays
    // zeroed and widening is off.
    widening = (info.flags & SDL_RENDERER_SOFTWARE) != 0 && width <= MaxWidenedSourceWidth;
    wide32 = isXrgb32(SDL_GetWindowPixelFormat(window));
    if (!createTextures()) {
        error = std::string("cannot create the screen texture: ") + SDL_GetError();
        return false;
    }
    return true;
}

// Textures go before the renderer, because destroying a renderer also frees its textures and their
// handles would then point at freed memory. The destructor calls this too, so it must bear being
// run twice.
void SdlPresenter::close() {
    destroyTextures();
    renderer.reset();
    carded.close();
    clearedSurface = nullptr;
    surfacePath = false;
    window = nullptr;
}

bool SdlPresenter::createTextures() {
    texture.reset(SDL_CreateTexture(renderer.get(), SDL_PIXELFORMAT_RGB565,
                                    SDL_TEXTUREACCESS_STREAMING, width, height));
    return texture != nullptr;
}

// The sizes are zeroed along with the scaled texture so that they never describe one that is gone.
void SdlPresenter::destroyTextures() {
    scaled.reset();
    scaledWidth = 0;
    scaledHeight = 0;
    texture.reset();
}

// On the surface path there is no renderer and nothing to rebuild, so the mark is simply dropped.
void SdlPresenter::restore() {
    if (!lost || renderer == nullptr) {
        lost = false;
        return;
    }
    destroyTextures();
    // Tried again at the next frame should the device still refuse.
    lost = !createTextures();
}

const char* SdlPresenter::rendererName() const {
    if (surfacePath) {
        return "window surface";
    }
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer.get(), &info) != 0) {
        return "none";
    }
    return info.name;
}

void SdlPresenter::setScaling(Scaling rule) {
    if (rule != scaling) {
        scaling = rule;
        clearedSurface = nullptr; // the borders move
    }
}

void SdlPresenter::setCard(Card shown) {
    if (carded.setCard(shown)) {
        show(carded.again());
    }
}

void SdlPresenter::presentAgain() {
    if (carded.hasPicture()) {
        show(carded.again());
    }
}

void SdlPresenter::present(const uint16_t* pixels, int pitchPixels) {
    show(carded.present(pixels, pitchPixels));
}

void SdlPresenter::show(ShownPicture picture) {
    const uint16_t* pixels = picture.pixels;
    const int pitchPixels = picture.pitchPixels;
    if (surfacePath) {
        showInWindowSurface(pixels, pitchPixels);
    } else {
        showThroughRenderer(pixels, pitchPixels);
    }
}

void SdlPresenter::showInWindowSurface(const uint16_t* pixels, int pitchPixels) {
    // Valid until the window changes size; SDL then makes a new one here.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    // widenableFormat also refreshes surfacePixels here, since a new surface need not have the
    // format seen in open.
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0 ||
        !widenableFormat(surface->format->format, surfacePixels)) {
        return;
    }
    bool whole = exposed;
    // The size is compared as well as the pointer, because a new surface may be allocated at the
    // address of the old one.
    if (surface != clearedSurface || surface->w != clearedWidth || surface->h != clearedHeight) {
        // A new size or rule: the borders are cleared once, not every frame.
        placed = placePicture(scaling, width, height, surface->w, surface->h);
        SDL_FillRect(surface, nullptr, 0);
        clearedSurface = surface;
        clearedWidth = surface->w;
        clearedHeight = surface->h;
        whole = true;
    }
    if (placed.w > MaxWidenedWidth) {
        return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        return;
    }
    // The pitch is in bytes and may exceed the visible row. A 1280 x 960 picture centred on a 1920
    // x 1080 surface of 32-bit pixels with pitch 7680 has its corner at (320, 60), so out starts
    // 60 * 7680 + 320 * 4 = 462080 bytes in.
    auto* out = static_cast<uint8_t*>(surface->pixels) +
                static_cast<ptrdiff_t>(placed.y) * surface->pitch +
                static_cast<ptrdiff_t>(placed.x) * bytesPerPixel(surfacePixels);
    widenPicture(pixels, pitchPixels, width, height, out, surface->pitch, placed.w, placed.h,
                 surfacePixels);
    if (SDL_MUSTLOCK(surface)) {
        SDL_UnlockSurface(surface);
    }
    // Only the picture changes from frame to frame.
    const SDL_Rect rect{placed.x, placed.y, placed.w, placed.h};
    // A full update also sends the borders; otherwise the picture's rectangle is enough. exposed
    // is cleared only on success, so a request from markExposed outlives a failed update.
    if (whole ? SDL_UpdateWindowSurface(window) == 0
              : SDL_UpdateWindowSurfaceRects(window, &rect, 1) == 0) {
        exposed = false;
    }
}

// Keeps one texture of the shown size and remakes it only when that size changes. False is no
// error for the frame: showThroughRenderer then uses the unscaled texture.
bool SdlPresenter::fitScaledTexture(const PictureRect& target) {
    if (target.w > MaxWidenedWidth || target.w <= 0 || target.h <= 0) {
        return false;
    }
    if (scaled != nullptr && scaledWidth == target.w && scaledHeight == target.h) {
        return true;
    }
    scaled.reset();
    // The window's own format makes SDL's final copy a plain memory copy.
    const Uint32 format =
        wide32 ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_RGB565);
    scaled.reset(
        SDL_CreateTexture(renderer.get(), format, SDL_TEXTUREACCESS_STREAMING, target.w, target.h));
    if (scaled == nullptr) {
        scaledWidth = 0;
        scaledHeight = 0;
        return false;
    }
    // Without blending the copy ignores the top byte of a 32-bit pixel, so it cannot make the
    // picture transparent.
    SDL_SetTextureBlendMode(scaled.get(), SDL_BLENDMODE_NONE);
    scaledWidth = target.w;
    scaledHeight = target.h;
    return true;
}

void SdlPresenter::showThroughRenderer(const uint16_t* pixels, int pitchPixels) {
    if (renderer == nullptr || texture == nullptr) {
        return;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer.get(), &outputWidth, &outputHeight) != 0) {
        return;
    }
    const PictureRect fit = placePicture(scaling, width, height, outputWidth, outputHeight);
    const SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_Texture* shown = texture.get();
    void* out = nullptr;
    int outPitch = 0;
    // The order matters: only a texture that fits may be locked. If either step fails, the picture
    // is uploaded at its own size and the renderer scales it.
    if (widening && fitScaledTexture(fit) &&
        SDL_LockTexture(scaled.get(), nullptr, &out, &outPitch) == 0) {
        widenPicture(pixels, pitchPixels, width, height, static_cast<uint8_t*>(out), outPitch,
                     fit.w, fit.h, wide32 ? OutputPixels::Xrgb32 : OutputPixels::Rgb565);
        SDL_UnlockTexture(scaled.get());
        shown = scaled.get();
    } else {
        // SDL wants the pitch in bytes, two for each RGB565 pixel: 640 pixels make 1280.
        SDL_UpdateTexture(texture.get(), nullptr, pixels, pitchPixels * 2);
    }
    // Clearing is needed only where borders show; a picture that fills the output covers
    // everything itself.
    if (fit.w != outputWidth || fit.h != outputHeight) {
        SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
        SDL_RenderClear(renderer.get());
    }
    SDL_RenderCopy(renderer.get(), shown, nullptr, &target);
    SDL_RenderPresent(renderer.get());
}
