// The ship, its shot and debris, the highlight ball and the rings.
#include <algorithm>
#include <cmath>
#include <vector>

#include "art/pictures.h"
#include "art/shapes.h"
#include "game/game_scene.h"

namespace {

constexpr float Pi = 3.14159265358979f;

// The ship in its own 48 x 34 frame, centre (24, 17), nose at the right edge.
const std::vector<Point> HullShape = {
    {47.6f, 17.0f}, {44.0f, 15.5f}, {38.0f, 14.0f}, {30.0f, 12.8f}, {20.0f, 12.4f},
    {11.0f, 13.0f}, {6.5f, 14.0f},  {6.5f, 20.0f},  {11.0f, 21.0f}, {20.0f, 21.6f},
    {30.0f, 21.2f}, {38.0f, 20.0f}, {44.0f, 18.5f}};
const std::vector<Point> UpperWing = {{32.0f, 13.4f}, {19.0f, 3.2f}, {12.5f, 1.4f},
                                      {10.5f, 3.0f},  {11.5f, 8.0f}, {8.5f, 13.6f}};
const std::vector<Point> LowerWing = {{32.0f, 20.6f}, {19.0f, 30.8f}, {12.5f, 32.6f},
                                      {10.5f, 31.0f}, {11.5f, 26.0f}, {8.5f, 20.4f}};
const std::vector<Point> Nozzle = {{7.0f, 14.4f}, {3.6f, 15.0f}, {3.6f, 19.0f}, {7.0f, 19.6f}};

const Rgb Outline = rgb255(22, 26, 48);
const Rgb Accent = rgb255(230, 52, 64);

// Paints the ship with its frame scaled by k and its top-left corner at (ox, oy).
void drawShip(Image& image, float k, float ox, float oy, bool detailed) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const Point pixel = pixelCentre(x, y);
            const Point p{(pixel.x - ox) / k, (pixel.y - oy) / k};
            const float hull = polygonDistance(p, HullShape) * k;
            const float upper = polygonDistance(p, UpperWing) * k;
            const float lower = polygonDistance(p, LowerWing) * k;
            const float nozzle = polygonDistance(p, Nozzle) * k;
            const float wings = std::min(upper, lower);
            const float body = std::min({hull, wings, nozzle});

            // Exhaust: a hot core and a soft orange plume behind the nozzle.
            const float flame = ellipseDistance(p, {2.8f, 17.0f}, 3.4f, 2.0f) * k;
            image.over(x, y, rgb255(255, 120, 40), 0.9f * std::exp(-std::max(flame, 0.0f) / 1.8f));
            image.over(x, y, rgb255(255, 190, 90), coverage(flame));
            image.over(x, y, rgb255(255, 248, 220), coverage(flame + 0.9f * k));

            image.over(x, y, Outline, coverage(body - (detailed ? 1.0f : 0.7f)));

            // Wings: dark blue-grey plates, lighter toward the leading edge, red tips.
            const float wingShade = clamp01((p.x - 8.0f) / 24.0f);
            Rgb wing = mix(rgb255(70, 86, 130), rgb255(140, 160, 205), wingShade);
            const float tipBand = std::fabs(p.y - 17.0f);
            if (tipBand > 11.0f && tipBand < 14.5f) {
                wing = mix(wing, Accent, 0.85f);
            }
            image.over(x, y, wing, coverage(wings));

            // Hull: a lit tube, bright on top, shaded underneath, with a red nose stripe.
            const float v = std::clamp((p.y - 17.0f) / 4.6f, -1.0f, 1.0f);
            const float light =
                0.62f - 0.38f * v + 0.35f * std::exp(-std::pow((v + 0.45f) / 0.3f, 2.0f));
            Rgb metal = scale(rgb255(190, 200, 220), light);
            if (p.x > 39.0f && p.x < 41.5f) {
                metal = mix(metal, Accent, 0.9f);
            }
            image.over(x, y, metal, coverage(hull));
            image.over(x, y, rgb255(90, 96, 112), coverage(nozzle));

            // Canopy: dark glass with a cyan gleam near its front.
            const float canopy = ellipseDistance(p, {31.5f, 17.0f}, 6.2f, 2.5f) * k;
            const float gleam = clamp01((p.x - 27.0f) / 9.0f) * clamp01((17.5f - p.y) / 2.5f);
            const Rgb glass = mix(rgb255(20, 60, 110), rgb255(120, 230, 255), gleam);
            image.over(x, y, Outline, coverage(canopy - 0.6f * k));
            image.over(x, y, glass, coverage(canopy));
        }
    }
}

// A hollow tube of light around (cx, cy): tube centre radius rc, half width hw.
struct RingLook {
    Rgb base;
    Rgb glow;
    float glowStrength;
    float specular;
    bool steel;
    bool rivets;
};

RingLook ringLook(int type) {
    switch (type) {
    case 0: // splits left
        return {rgb255(60, 140, 255), rgb255(40, 120, 255), 0.85f, 0.8f, false, false};
    case 1: // splits right
        return {rgb255(235, 60, 200), rgb255(230, 40, 190), 0.85f, 0.8f, false, false};
    case 2: // shatters
        return {rgb255(80, 230, 90), rgb255(60, 230, 70), 0.85f, 0.8f, false, false};
    case 3: // cannot be destroyed: cold, heavy, unlit metal
        return {rgb255(150, 156, 168), rgb255(70, 78, 90), 0.0f, 1.0f, true, false};
    default: // armoured
        return {rgb255(235, 175, 50), rgb255(200, 120, 20), 0.35f, 1.0f, false, true};
    }
}

// The tube of a ring of one size: radius R of its square, tube centre radius rc, half width hw.
struct Torus {
    int size;
    float R;
    float rc;
    float hw;
    int rivetCount;
};

// Light from the upper left, toward the viewer; h is the half vector for the highlight.
constexpr float LightX = -0.45f, LightY = -0.6f, LightZ = 0.66f;
constexpr float HalfX = LightX, HalfY = LightY, HalfZ = LightZ + 1.0f;

// Where one pixel lies relative to the ring's centre and its tube.
struct TubePoint {
    Point p;
    float dx;
    float dy;
    float dist;
    float offset; // from the tube's centre line, outward positive
    float edge;   // signed distance to the tube's rim
};

// The halo dies out before the square's edge so the sprite never shows a seam. Inside, it thins
// out before the centre so the hole stays clear.
float haloStrength(const Torus& torus, const RingLook& look, const TubePoint& t) {
    const float fade = (1.0f - smoothstep(torus.R * 0.82f, torus.R, t.dist)) *
                       smoothstep(0.3f * (torus.rc - torus.hw), torus.rc - torus.hw, t.dist);
    return look.glowStrength * std::exp(-t.edge / (torus.R * 0.08f + 1.0f)) * fade;
}

Rgb tubeColour(const Torus& torus, const RingLook& look, const TubePoint& tp) {
    const float hl = std::sqrt(HalfX * HalfX + HalfY * HalfY + HalfZ * HalfZ);
    const float ux = tp.dist > 0 ? tp.dx / tp.dist : 0.0f;
    const float uy = tp.dist > 0 ? tp.dy / tp.dist : 0.0f;
    const float t = std::clamp(tp.offset / torus.hw, -1.0f, 1.0f);
    const float nz = std::sqrt(std::max(1.0f - t * t, 0.0f));
    const float nx = t * ux, ny = t * uy;
    const float diffuse = std::max(nx * LightX + ny * LightY + nz * LightZ, 0.0f);
    const float highlight =
        std::pow(std::max((nx * HalfX + ny * HalfY + nz * HalfZ) / hl, 0.0f), 24.0f);

    if (!look.steel) {
        // A glowing tube: a hot core along its crest, coloured light at its flanks.
        const Rgb deep = scale(look.base, 0.45f);
        Rgb colour = mix(deep, look.base, diffuse);
        colour = add(colour, scale(rgb255(255, 255, 255), highlight * look.specular));
        return add(colour,
                   scale(mix(look.base, rgb255(255, 255, 255), 0.5f), 0.35f * std::pow(nz, 6.0f)));
    }
    // Brushed steel: dark bands at the rims, plate seams every 45 degrees.
    Rgb colour = scale(look.base, 0.25f + 0.85f * diffuse);
    const float angle = std::atan2(tp.dy, tp.dx);
    const float seam = std::fabs(std::remainder(angle, Pi / 4.0f)) * tp.dist;
    if (torus.size > 1 && seam < std::max(torus.R * 0.025f, 0.7f)) {
        colour = scale(colour, 0.45f);
    }
    if (std::fabs(t) > 0.82f) {
        colour = scale(colour, 0.6f);
    }
    return add(colour, scale(rgb255(235, 240, 255), highlight * look.specular));
}

// Rivets ride the crest of the tube: little domes with a dark collar.
void drawRivet(Image& image, int x, int y, const Torus& torus, const TubePoint& tp) {
    const float R = torus.R;
    const float step = 2.0f * Pi / static_cast<float>(torus.rivetCount);
    const float angle = std::atan2(tp.dy, tp.dx) + Pi;
    const float nearest = std::round(angle / step) * step - Pi;
    const float rx = R + std::cos(nearest) * torus.rc;
    const float ry = R + std::sin(nearest) * torus.rc;
    const float rr = torus.hw * 0.42f;
    const Point p = tp.p;
    const float d = std::sqrt((p.x - rx) * (p.x - rx) + (p.y - ry) * (p.y - ry));
    image.over(x, y, rgb255(90, 50, 12), coverage(d - rr - std::max(torus.hw * 0.12f, 0.8f)));
    const float sx = (p.x - rx) / rr, sy = (p.y - ry) / rr;
    const float dome = std::sqrt(std::max(1.0f - sx * sx - sy * sy, 0.0f));
    const float lit = std::max(sx * LightX + sy * LightY + dome * LightZ, 0.0f);
    Rgb stud = mix(rgb255(120, 72, 16), rgb255(255, 228, 140), lit);
    stud = add(stud, scale(rgb255(255, 255, 255), std::pow(lit, 14.0f)));
    image.over(x, y, stud, coverage(d - rr));
}

Image drawTorus(int size, const RingLook& look) {
    const int r = ringRadius[size];
    const float R = static_cast<float>(r);
    const Torus torus{size, R, R * 0.66f, std::max(R * 0.17f, 1.5f), size * 4 - 4};
    Image image(2 * r, 2 * r);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            TubePoint tp{};
            tp.p = pixelCentre(x, y);
            tp.dx = tp.p.x - R;
            tp.dy = tp.p.y - R;
            tp.dist = std::sqrt(tp.dx * tp.dx + tp.dy * tp.dy);
            tp.offset = tp.dist - torus.rc;
            tp.edge = std::fabs(tp.offset) - torus.hw;
            if (look.glowStrength > 0.0f && tp.edge > 0.0f) {
                image.over(x, y, look.glow, haloStrength(torus, look, tp));
            }
            image.over(x, y, tubeColour(torus, look, tp), coverage(tp.edge));
            if (look.rivets && size > 1) {
                drawRivet(image, x, y, torus, tp);
            }
        }
    }
    return image;
}

// The 6 x 6 spark: a white-hot speck in a yellow-orange flare.
Image drawSpark() {
    Image image(6, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Point p = pixelCentre(x, y);
            const float d = std::sqrt((p.x - 3.0f) * (p.x - 3.0f) + (p.y - 3.0f) * (p.y - 3.0f));
            image.over(x, y, rgb255(255, 150, 40), clamp01(1.2f - d / 2.8f));
            image.over(x, y, rgb255(255, 235, 120), coverage(d - 1.9f));
            image.over(x, y, rgb255(255, 255, 245), coverage(d - 1.0f));
        }
    }
    return image;
}

} // namespace

Image paintShip() {
    Image image(48, 34);
    drawShip(image, 1.0f, 0.0f, 0.0f, true);
    return image;
}

Image paintLifeIcon() {
    Image image(15, 11);
    drawShip(image, 0.31f, 0.0f, 0.2f, false);
    return image;
}

Image paintShot() {
    Image image(8, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Point p = pixelCentre(x, y);
            const float d = segmentDistance(p, {1.6f, 3.0f}, {6.4f, 3.0f});
            image.over(x, y, rgb255(255, 60, 40), clamp01(1.0f - (d - 0.9f) / 1.6f));
            image.over(x, y, rgb255(255, 170, 120), coverage(d - 1.25f));
            image.over(x, y, rgb255(255, 250, 235), coverage(d - 0.6f));
        }
    }
    return image;
}

Image paintDebris() {
    const std::vector<Point> shard = {{0.5f, 2.2f}, {2.6f, 0.4f}, {5.5f, 1.4f},
                                      {4.9f, 4.7f}, {2.0f, 5.6f}, {0.7f, 4.3f}};
    Image image(6, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const Point p = pixelCentre(x, y);
            const float d = polygonDistance(p, shard);
            const float heat = clamp01(-d / 1.8f);
            image.over(x, y, mix(rgb255(230, 70, 30), rgb255(255, 240, 170), heat), coverage(d));
        }
    }
    return image;
}

Image paintBall() {
    Image image(8, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const Point p = pixelCentre(x, y);
            const float sx = (p.x - 4.0f) / 3.4f, sy = (p.y - 4.0f) / 3.4f;
            const float d = (std::sqrt(sx * sx + sy * sy) - 1.0f) * 3.4f;
            const float nz = std::sqrt(std::max(1.0f - sx * sx - sy * sy, 0.0f));
            const float lit = std::max(-0.5f * sx - 0.6f * sy + 0.62f * nz, 0.0f);
            Rgb c = mix(rgb255(190, 100, 10), rgb255(255, 235, 140), lit);
            c = add(c, scale(rgb255(255, 255, 255), std::pow(lit, 8.0f)));
            image.over(x, y, c, coverage(d));
        }
    }
    return image;
}

Image paintRing(int type, int size) {
    if (size <= 1 || type >= 5) {
        return drawSpark();
    }
    return drawTorus(size, ringLook(type));
}
