// A floating-point picture that the art generator paints on, and its 24-bit BMP encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

constexpr Rgb rgb255(int r, int g, int b) {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
            static_cast<float>(b) / 255.0f};
}

Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float k);
Rgb add(Rgb a, Rgb b);

float clamp01(float v);
float smoothstep(float edge0, float edge1, float v);

// Colours are stored premultiplied over black: a sprite starts black (transparent once keyed)
// and every layer is laid over it with its coverage, so soft edges fade toward black.
class Image {
  public:
    Image() = default;
    Image(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Rgb get(int x, int y) const { return pixels_[index(x, y)]; }
    void set(int x, int y, Rgb colour) { pixels_[index(x, y)] = colour; }
    // Lays colour over the pixel with the given coverage (0..1); outside the picture: nothing.
    void over(int x, int y, Rgb colour, float coverage);
    // Adds light, for glows and stars.
    void glow(int x, int y, Rgb colour, float amount);
    void fill(Rgb colour);
    // Copies source with its top-left corner at (x, y), clipped.
    void paste(const Image& source, int x, int y);

  private:
    size_t index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgb> pixels_;
};

struct Pixel8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

Pixel8 toPixel8(Rgb colour);

// True when the colour keys out: its 16-bit form (5-6-5 bits, truncated) is 0.
constexpr bool keysOut(Pixel8 p) {
    return p.r < 8 && p.g < 4 && p.b < 8;
}

// A keyed sprite keeps only exact black where the key would drop a pixel anyway, so what is
// transparent is decided here and not by rounding in the loader.
std::vector<uint8_t> encodeBmp(const Image& image, bool keyed);
