/*
 * Blends and stores float colours, and turns them into bytes only when a picture is encoded.
 * Painters build a pixel up through repeated over() and glow() calls, so the order of the calls
 * decides what ends up on top. Channels may pass 1 on the way, and toPixel8 clamps them at the
 * end.
 */
#include "art/image.h"

#include "platform/core/bmp_writer.h"
#include <algorithm>
#include <cmath>

// t is not clamped here; values outside 0..1 extrapolate past the two colours.
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}

Rgb add(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

float smoothstep(float edge0, float edge1, float v) {
    // The edges must differ, or this divides by zero.
    const float t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

Image::Image(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<size_t>(width) * static_cast<size_t>(height)) {}

void Image::over(int x, int y, Rgb colour, float coverage) {
    if (!contains(x, y) || coverage <= 0.0f) {
        return;
    }
    // Capped because mix would overshoot the colour for a coverage above 1.
    const float a = std::min(coverage, 1.0f);
    Rgb& p = pixels_[index(x, y)];
    p = mix(p, colour, a);
}

void Image::glow(int x, int y, Rgb colour, float amount) {
    if (!contains(x, y) || amount <= 0.0f) {
        return;
    }
    Rgb& p = pixels_[index(x, y)];
    p = add(p, scale(colour, amount));
}

void Image::fill(Rgb colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Image::paste(const Image& source, int x, int y) {
    for (int sy = 0; sy < source.height(); ++sy) {
        for (int sx = 0; sx < source.width(); ++sx) {
            if (contains(x + sx, y + sy)) {
                set(x + sx, y + sy, source.get(sx, sy));
            }
        }
    }
}

Pixel8 toPixel8(Rgb colour) {
    const auto channel = [](float v) {
        // Rounded to the nearest of the 256 levels; values past white saturate.
        return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f));
    };
    return {channel(colour.r), channel(colour.g), channel(colour.b)};
}

std::vector<uint8_t> encodeBmp(const Image& image, bool keyed) {
    return encodeBmp24(image.width(), image.height(), [&image, keyed](int x, int y) {
        Pixel8 p = toPixel8(image.get(x, y));
        // The test runs on the rounded bytes that would be written: (7, 3, 7) becomes pure black,
        // while (8, 0, 0) stays as it is.
        if (keyed && keysOut(p)) {
            p = {0, 0, 0};
        }
        return BmpColour{p.r, p.g, p.b};
    });
}
