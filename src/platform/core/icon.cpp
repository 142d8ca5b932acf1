/*
 * Paints the icon as RGBA bytes, at whatever size is asked for, by sampling a canvas of fixed
 * size. For each pixel paintIcon asks sampleIcon about a grid of points; each is either outside
 * the tile or takes the tile's vertical gradient with the rings laid over it. The covered samples
 * are averaged into the colour, and their share of the grid becomes the alpha.
 */
#include "platform/core/icon.h"

#include <cmath>

namespace {

// Samples per pixel along each axis; 4 x 4 smooths the edges as well as a vector renderer does
// at icon sizes.
constexpr int Samples = 4;

// Running sums for one pixel: a counts the covered samples, and the colours add up unscaled, from
// 0 to 255 each.
struct Premultiplied {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
};

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

IconColour mixColour(IconColour a, IconColour b, float t) {
    return {static_cast<uint8_t>(std::lround(lerp(a.r, b.r, t))),
            static_cast<uint8_t>(std::lround(lerp(a.g, b.g, t))),
            static_cast<uint8_t>(std::lround(lerp(a.b, b.b, t)))};
}

bool insideTile(float x, float y) {
    const float r = iconTile.cornerRadius;
    // The nearest point of the tile shrunk by r on each side; inside the canvas it is further than
    // r only past a rounded corner. With r = 10, (2, 2) goes to (10, 10), and 64 + 64 > 100 puts
    // it outside.
    const float cx = std::fmin(std::fmax(x, r), IconCanvas - r);
    const float cy = std::fmin(std::fmax(y, r), IconCanvas - r);
    return x >= 0 && y >= 0 && x <= IconCanvas && y <= IconCanvas &&
           (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// The colour of the canvas point (x, y), and whether anything covers it.
bool sampleIcon(float x, float y, IconColour& colour) {
    if (!insideTile(x, y)) {
        return false;
    }
    colour = mixColour(iconTile.top, iconTile.bottom, y / IconCanvas);
    // There is no early exit, so where rings overlap the later one wins.
    for (const IconRing& ring : iconRings) {
        const float d = std::hypot(x - ring.x, y - ring.y);
        if (d < ring.innerRadius || d > ring.outerRadius) {
            continue;
        }
        // The colour runs from edge to middle and back: with radii 10 and 20, a distance of 12 is
        // 0.4 of the way to the middle colour.
        const float middle = 0.5f * (ring.innerRadius + ring.outerRadius);
        colour = d <= middle ? mixColour(ring.edge, ring.middle,
                                         (d - ring.innerRadius) / (middle - ring.innerRadius))
                             : mixColour(ring.middle, ring.edge,
                                         (d - middle) / (ring.outerRadius - middle));
    }
    return true;
}

} // namespace

std::vector<uint8_t> paintIcon(int size) {
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    const float step = static_cast<float>(IconCanvas) / static_cast<float>(size * Samples);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Premultiplied sum;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    IconColour c{};
                    if (sampleIcon((static_cast<float>(px * Samples + sx) + 0.5f) * step,
                                   (static_cast<float>(py * Samples + sy) + 0.5f) * step, c)) {
                        sum.r += static_cast<float>(c.r);
                        sum.g += static_cast<float>(c.g);
                        sum.b += static_cast<float>(c.b);
                        sum.a += 1.0f;
                    }
                }
            }
            uint8_t* out = rgba.data() + (static_cast<size_t>(py) * size + px) * 4;
            // An uncovered pixel keeps the zeros it was created with, and the division is avoided.
            if (sum.a > 0) {
                // Dividing by the covered count, not by all 16, keeps edge colours from darkening;
                // 8 covered samples give an alpha of 128.
                out[0] = static_cast<uint8_t>(std::lround(sum.r / sum.a));
                out[1] = static_cast<uint8_t>(std::lround(sum.g / sum.a));
                out[2] = static_cast<uint8_t>(std::lround(sum.b / sum.a));
                out[3] = static_cast<uint8_t>(std::lround(255.0f * sum.a / (Samples * Samples)));
            }
        }
    }
    return rgba;
}
