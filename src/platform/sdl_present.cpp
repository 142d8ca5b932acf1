#include "platform/sdl_present.h"

#include <cstring>

namespace {

// Bounds of the hand scaling; a larger output is left to SDL's own scaling.
constexpr int MaxPictureWidth = 1024;
constexpr int MaxScaledWidth = 8192;

// For each column of the scaled picture, the column of the source it shows. Static, so that a
// new window size allocates nothing beyond the texture itself.
int16_t sourceColumn[MaxScaledWidth];
uint32_t convertedRow[MaxPictureWidth];
// Every RGB565 value as 32-bit XRGB: one load per pixel instead of a dozen bit operations.
uint32_t xrgbOf565[65536];

uint32_t rgb565ToXrgb(uint16_t p) {
    // Widen each channel by repeating its top bits, so white stays white and black stays black.
    const uint32_t r = (p >> 11) & 0x1Fu;
    const uint32_t g = (p >> 5) & 0x3Fu;
    const uint32_t b = p & 0x1Fu;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

void fillConversionTable() {
    for (uint32_t p = 0; p < 65536; ++p) {
        xrgbOf565[p] = rgb565ToXrgb(static_cast<uint16_t>(p)); // p < 2^16 fits
    }
}

bool isXrgb32(Uint32 format) {
    return format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
}

// One row of the picture scaled to outWidth pixels: by whole pixels when the factor is an
// integer (the usual window), else through the column table.
template <typename Pixel>
void widenRow(const Pixel* __restrict in, int inWidth, int factor, int outWidth,
              Pixel* __restrict out) {
    switch (factor) {
    case 1:
        std::memcpy(out, in, static_cast<size_t>(inWidth) * sizeof(Pixel));
        return;
    case 2:
        for (int x = 0; x < inWidth; ++x) {
            out[2 * x] = in[x];
            out[2 * x + 1] = in[x];
        }
        return;
    case 3:
        for (int x = 0; x < inWidth; ++x) {
            out[3 * x] = in[x];
            out[3 * x + 1] = in[x];
            out[3 * x + 2] = in[x];
        }
        return;
    default:
        for (int x = 0; x < outWidth; ++x) {
            out[x] = in[sourceColumn[x]];
        }
        return;
    }
}

bool userChoseRenderer() {
    // Set in the environment or by the program.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    return chosen != nullptr && *chosen != '\0';
}

int renderDriverIndex(const char* name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

bool SdlPresenter::open(SDL_Window* target, int pictureWidth, int pictureHeight,
                        std::string& error) {
    window = target;
    width = pictureWidth;
    height = pictureHeight;
    // Allocated now: showing the card needs no memory later.
    carded.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Nearest-neighbour: every pixel of the picture becomes a sharp block.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    // Should SDL's software renderer be the one, it writes straight to the window; drawing its
    // window surface through OpenGL instead took 11 ms a frame with Mesa's software rasteriser.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The picture is widened here and shown through SDL's software renderer unless the user
    // names another in SDL_RENDER_DRIVER. Measured under Xvfb: 1.2 ms a frame at x2 and 15 MB
    // resident, where Mesa's OpenGL (running on the processor) took 3.4 ms, 10 ms of processor
    // time and 70 MB more, just for being loaded.
    if (userChoseRenderer()) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    } else {
        renderer = SDL_CreateRenderer(window, renderDriverIndex("software"), 0);
    }
    if (renderer == nullptr) {
        renderer = SDL_CreateRenderer(window, -1, 0);
    }
    if (renderer == nullptr) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    widening = (info.flags & SDL_RENDERER_SOFTWARE) != 0 && width <= MaxPictureWidth;
    wide32 = isXrgb32(SDL_GetWindowPixelFormat(window));
    if (widening && wide32) {
        fillConversionTable();
    }
    if (!createTextures()) {
        error = std::string("cannot create the screen texture: ") + SDL_GetError();
        return false;
    }
    return true;
}

void SdlPresenter::close() {
    destroyTextures();
    lastPixels = nullptr;
    if (renderer != nullptr) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
    }
    window = nullptr;
}

bool SdlPresenter::createTextures() {
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    return texture != nullptr;
}

void SdlPresenter::destroyTextures() {
    if (scaled != nullptr) {
        SDL_DestroyTexture(scaled);
        scaled = nullptr;
        scaledWidth = 0;
        scaledHeight = 0;
    }
    if (texture != nullptr) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
}

void SdlPresenter::restore() {
    if (!lost || renderer == nullptr) {
        return;
    }
    destroyTextures();
    // Tried again at the next frame should the device still refuse.
    lost = !createTextures();
}

const char* SdlPresenter::rendererName() const {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) {
        return "none";
    }
    return info.name;
}

bool SdlPresenter::fitScaledTexture(const PictureRect& target) {
    if (target.w > MaxScaledWidth || target.w <= 0 || target.h <= 0) {
        return false;
    }
    if (scaled != nullptr && scaledWidth == target.w && scaledHeight == target.h) {
        return true;
    }
    if (scaled != nullptr) {
        SDL_DestroyTexture(scaled);
    }
    // The window's own format makes SDL's final copy a plain memory copy.
    const Uint32 format =
        wide32 ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_RGB565);
    scaled = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, target.w, target.h);
    if (scaled == nullptr) {
        scaledWidth = 0;
        scaledHeight = 0;
        return false;
    }
    SDL_SetTextureBlendMode(scaled, SDL_BLENDMODE_NONE);
    scaledWidth = target.w;
    scaledHeight = target.h;
    for (int x = 0; x < target.w; ++x) {
        // Fits: the quotient is below width, which is at most MaxPictureWidth.
        sourceColumn[x] = static_cast<int16_t>(static_cast<int64_t>(x) * width / target.w);
    }
    return true;
}

void SdlPresenter::presentScaled(const uint16_t* pixels, int pitchPixels,
                                 const PictureRect& target) {
    void* out = nullptr;
    int outPitch = 0;
    if (SDL_LockTexture(scaled, nullptr, &out, &outPitch) != 0) {
        return;
    }
    auto* outBytes = static_cast<uint8_t*>(out);
    const int outWidth = target.w;
    const int outHeight = target.h;
    const int inWidth = width;
    const int inHeight = height;
    const int factor = outWidth % inWidth == 0 ? outWidth / inWidth : 0;
    const size_t rowBytes = static_cast<size_t>(outWidth) * (wide32 ? 4 : 2);
    int lastSourceRow = -1;
    for (int y = 0; y < outHeight; ++y) {
        uint8_t* row = outBytes + static_cast<ptrdiff_t>(y) * outPitch;
        const auto sourceRow = static_cast<int>(static_cast<int64_t>(y) * inHeight / outHeight);
        if (sourceRow == lastSourceRow) {
            // Rows repeat whole; copying the previous one is cheaper than scaling it again.
            std::memcpy(row, row - outPitch, rowBytes);
            continue;
        }
        lastSourceRow = sourceRow;
        const uint16_t* src = pixels + static_cast<ptrdiff_t>(sourceRow) * pitchPixels;
        if (wide32) {
            for (int x = 0; x < inWidth; ++x) {
                convertedRow[x] = xrgbOf565[src[x]];
            }
            widenRow(convertedRow, inWidth, factor, outWidth, reinterpret_cast<uint32_t*>(row));
        } else {
            widenRow(src, inWidth, factor, outWidth, reinterpret_cast<uint16_t*>(row));
        }
    }
    SDL_UnlockTexture(scaled);
}

void SdlPresenter::present(const uint16_t* pixels, int pitchPixels) {
    lastPixels = pixels;
    lastPitch = pitchPixels;
    if (card == Card::None) {
        show(pixels, pitchPixels);
        return;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(carded.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                    pixels + static_cast<ptrdiff_t>(y) * pitchPixels,
                    static_cast<size_t>(width) * 2);
    }
    drawCard(card, carded.data(), width, height, width);
    show(carded.data(), width);
}

void SdlPresenter::setCard(Card shown) {
    if (shown == card) {
        return;
    }
    card = shown;
    presentAgain();
}

void SdlPresenter::presentAgain() {
    if (lastPixels != nullptr) {
        present(lastPixels, lastPitch);
    }
}

void SdlPresenter::show(const uint16_t* pixels, int pitchPixels) {
    if (renderer == nullptr || texture == nullptr) {
        return;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) {
        return;
    }
    const PictureRect fit = fitPicture(width, height, outputWidth, outputHeight);
    const SDL_Rect target{fit.x, fit.y, fit.w, fit.h};
    SDL_Texture* shown = texture;
    if (widening && fitScaledTexture(fit)) {
        presentScaled(pixels, pitchPixels, fit);
        shown = scaled;
    } else {
        SDL_UpdateTexture(texture, nullptr, pixels, pitchPixels * 2);
    }
    if (fit.w != outputWidth || fit.h != outputHeight) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    SDL_RenderCopy(renderer, shown, nullptr, &target);
    SDL_RenderPresent(renderer);
}
