// The three full-screen pictures: deep space, the stage grid and the result sheet.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/constants.h"
#include "art/font.h"
#include "art/noise.h"
#include "art/pictures.h"
#include "art/shapes.h"
#include "scenes/select_scene.h"

namespace {

// The highlight's balls are 8 x 8; the orbit places their top-left corners.
constexpr float BallCentre = 4.0f;
// The widest best score, 4294967295, has ten figures.
constexpr int ScoreFigures = 10;

void drawNebula(Image& image) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const float fx = static_cast<float>(x);
            const float fy = static_cast<float>(y);
            // A faint band of dust crosses the field from lower left to upper right.
            const float across = (fy - (330.0f - 0.42f * fx)) / 150.0f;
            const float band = std::exp(-across * across);
            // Warped noise gives the clouds their curls.
            const float wx = fractalNoise(fx / 210.0f, fy / 210.0f, 4, 11u) * 3.0f;
            const float wy = fractalNoise(fx / 210.0f + 5.2f, fy / 210.0f + 1.3f, 4, 12u) * 3.0f;
            const float cloud = fractalNoise(fx / 160.0f + wx, fy / 160.0f + wy, 6, 13u);
            const float wisp = fractalNoise(fx / 90.0f - wy, fy / 90.0f + wx, 5, 14u);
            const float dust = fractalNoise(fx / 60.0f, fy / 60.0f, 4, 15u);

            const float top = fy / static_cast<float>(ScreenHeight);
            Rgb c = mix(rgb255(3, 4, 13), rgb255(7, 4, 17), top);
            const float violet = smoothstep(0.42f, 0.8f, cloud) * (0.35f + 0.65f * band);
            const float teal = smoothstep(0.5f, 0.85f, wisp) * (0.25f + 0.75f * band);
            c = add(c, scale(rgb255(90, 36, 130), 0.30f * violet));
            c = add(c, scale(rgb255(20, 90, 120), 0.26f * teal));
            c = add(c, scale(rgb255(150, 60, 110), 0.10f * violet * teal));
            // Dark lanes of dust eat into the glow.
            c = scale(c, 0.75f + 0.25f * smoothstep(0.3f, 0.6f, dust));
            image.set(x, y, c);
        }
    }
}

void drawStar(Image& image, float cx, float cy, float brightness, Rgb tint) {
    const float sigma = 0.45f + 0.75f * brightness * brightness;
    const int reach = static_cast<int>(std::ceil(sigma * 3.0f)) + 1;
    const int ix = static_cast<int>(cx);
    const int iy = static_cast<int>(cy);
    for (int y = iy - reach; y <= iy + reach; ++y) {
        for (int x = ix - reach; x <= ix + reach; ++x) {
            const Point p = pixelCentre(x, y);
            const float d2 = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
            image.glow(x, y, tint, brightness * std::exp(-d2 / (2.0f * sigma * sigma)));
        }
    }
    if (brightness > 0.8f) {
        // The brightest few get faint cross-shaped glints.
        for (int k = 2; k <= 9; ++k) {
            const float fade = 0.22f * brightness * (1.0f - static_cast<float>(k) / 10.0f);
            image.glow(ix + k, iy, tint, fade);
            image.glow(ix - k, iy, tint, fade);
            image.glow(ix, iy + k, tint, fade);
            image.glow(ix, iy - k, tint, fade);
        }
    }
}

void drawStars(Image& image) {
    ArtRandom random(0x52494E47u);
    const Rgb tints[4] = {rgb255(190, 215, 255), rgb255(245, 245, 255), rgb255(255, 236, 200),
                          rgb255(255, 196, 160)};
    for (int i = 0; i < 900; ++i) {
        const float x = random.range(0.0f, ScreenWidth);
        const float y = random.range(0.0f, ScreenHeight);
        const float m = random.unit();
        const int tint = static_cast<int>(random.next() % 4u);
        const float brightness = 0.12f + 0.8f * std::pow(m, 7.0f);
        drawStar(image, x, y, brightness, tints[tint]);
    }
}

// The playfield, dimmed and cooled so that panels and lettering stand out on it.
Image quietSpace() {
    Image image = paintSpace();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.set(x, y, add(scale(image.get(x, y), 0.55f), rgb255(2, 4, 10)));
        }
    }
    return image;
}

const TextLook HeadingLook{rgb255(255, 255, 255),
                           rgb255(110, 200, 255),
                           rgb255(10, 24, 64),
                           2.0f,
                           rgb255(40, 120, 255),
                           4.0f,
                           0.45f,
                           0.35f};
const TextLook PlainLook{rgb255(200, 212, 235), rgb255(160, 176, 210), {}, 0.0f, {}, 0, 0, 0};
const TextLook KeyLook{rgb255(255, 230, 140), rgb255(255, 180, 60), {}, 0.0f, {}, 0, 0, 0};
const TextLook LabelLook{
    rgb255(235, 242, 255), rgb255(150, 190, 240), rgb255(8, 16, 40), 1.0f, {}, 0, 0, 0.2f};

// Writes a line in the plain look, with the characters marked 'k' in keys in the key look.
void drawKeyLine(Image& image, const std::string& text, const std::string& keys,
                 const TextStyle& style, float centreX, float top) {
    const float left = std::round(centreX - textWidth(text, style) * 0.5f);
    drawText(image, text, style, PlainLook, left, top, Align::Left);
    const float advance = 4.0f * style.unitX + style.stroke + style.gap;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i < keys.size() && keys[i] == 'k') {
            drawText(image, std::string(1, text[i]), style, KeyLook,
                     left + static_cast<float>(i) * advance, top, Align::Left);
        }
    }
}

// A dark slot with a thin bright rim, where numbers (and the circling balls) go.
void drawSlot(Image& image, float left, float top, float right, float bottom, Rgb rim) {
    const int x0 = static_cast<int>(left) - 3;
    const int y0 = static_cast<int>(top) - 3;
    for (int y = y0; y <= static_cast<int>(bottom) + 3; ++y) {
        for (int x = x0; x <= static_cast<int>(right) + 3; ++x) {
            const Point p = pixelCentre(x, y);
            const float d = boxDistance(p, left, top, right, bottom);
            const float t = clamp01((p.y - top) / (bottom - top));
            image.over(x, y, mix(rgb255(14, 22, 48), rgb255(6, 9, 24), t), 0.85f * coverage(d));
            image.over(x, y, rim, coverage(std::fabs(d) - 0.9f));
        }
    }
}

void drawStageCell(Image& image, int stage) {
    const CellCorner corner = cellCorner(static_cast<int16_t>(stage));
    const float cx = static_cast<float>(corner.x);
    const float cy = static_cast<float>(corner.y);
    // The rim runs where the highlight's ball centres run.
    drawSlot(image, cx + BallCentre, cy + BallCentre, cx + 2 * HighlightHalfWidth + BallCentre,
             cy + 2 * HighlightHalfHeight + BallCentre, rgb255(56, 84, 140));
    drawText(image, "STAGE", pixelStyle(1.0f), KeyLook, cx + 13.0f, cy + 11.0f, Align::Left);
    const TextStyle big{5.0f, 5.0f, 5.0f, 4.0f};
    drawText(image, std::to_string(stage + 1), big, HeadingLook, cx + 64.0f, cy + 17.0f,
             Align::Centre);
    // The best score's place, a little wider than its ten figures.
    const float right = cx + ScoreRightOffset;
    const float top = cy + ScoreTopOffset;
    drawText(image, "BEST", pixelStyle(1.0f), KeyLook, cx + 13.0f, cy + 59.0f, Align::Left);
    drawSlot(image, right - ScoreFigures * ScoreGlyphWidth - 4.0f, top - 2.0f, right + 2.0f,
             top + ScoreGlyphHeight + 1.0f, rgb255(40, 56, 96));
}

} // namespace

Image paintSpace() {
    Image image(ScreenWidth, ScreenHeight);
    drawNebula(image);
    drawStars(image);
    return image;
}

Image paintSelectScreen() {
    Image image = quietSpace();
    drawText(image, "STAGE SELECT", TextStyle{4.0f, 4.0f, 4.0f, 4.0f}, HeadingLook, 320.0f, 10.0f,
             Align::Centre);
    drawKeyLine(image, "ARROWS/KEYPAD: CHOOSE   Z: START   ESC: QUIT",
                "kkkkkkkkkkkkk            k           kkk      ", pixelStyle(2.0f), 320.0f, 54.0f);
    for (int stage = 0; stage < StageCount; ++stage) {
        drawStageCell(image, stage);
    }
    return image;
}

Image paintResultScreen() {
    Image image = quietSpace();
    drawText(image, "RESULT", TextStyle{5.0f, 5.0f, 5.0f, 5.0f}, HeadingLook, 320.0f, 14.0f,
             Align::Centre);
    drawKeyLine(image, "PRESS Z TO CONTINUE", "      k            ", pixelStyle(2.0f), 320.0f,
                62.0f);

    const TextStyle labelStyle = pixelStyle(3.0f);
    const TextStyle smallStyle = pixelStyle(2.0f);
    const Rgb rim = rgb255(60, 90, 150);
    // Numbers are 20 x 40 figures right-aligned at x 610 (ten digits) or 370 (seven digits);
    // the labels sit on the figures' baseline, 38 below the row's top.
    struct Row {
        const char* label;
        int y;
        bool wide;
    };
    const Row rows[] = {{"SCORE", 100, true},
                        {"MAX COMBO", 180, false},
                        {"TIME (SEC)", 260, false},
                        {"TOTAL", 340, true},
                        {"BEST", 420, true}};
    for (const Row& row : rows) {
        const float y = static_cast<float>(row.y);
        const float labelTop = y + 38.0f - textHeight(labelStyle);
        drawText(image, row.label, labelStyle, LabelLook, 40.0f, labelTop, Align::Left);
        if (row.wide) {
            // Leader dots carry the eye from the label across to its number.
            const float from = 40.0f + textWidth(row.label, labelStyle) + 14.0f;
            for (float x = from; x < 392.0f; x += 8.0f) {
                drawText(image, ".", smallStyle, PlainLook, x, y + 24.0f, Align::Left);
            }
        }
    }
    // The two bonuses share the lines of what earns them, labelled above their numbers.
    drawText(image, "COMBO BONUS", smallStyle, KeyLook, 610.0f, 162.0f, Align::Right);
    drawText(image, "TIME BONUS", smallStyle, KeyLook, 610.0f, 242.0f, Align::Right);

    drawSlot(image, 404.0f, 94.0f, 614.0f, 144.0f, rim);
    drawSlot(image, 224.0f, 174.0f, 374.0f, 224.0f, rim);
    drawSlot(image, 404.0f, 180.0f, 614.0f, 224.0f, rim);
    drawSlot(image, 224.0f, 254.0f, 374.0f, 304.0f, rim);
    drawSlot(image, 404.0f, 260.0f, 614.0f, 304.0f, rim);
    // The sum line above the total.
    for (int x = 40; x <= 614; ++x) {
        image.over(x, 322, rgb255(120, 160, 220), 0.8f);
    }
    drawSlot(image, 404.0f, 334.0f, 614.0f, 384.0f, rim);
    // The best line: its rim is the path of the new-best marker's ball centres.
    drawSlot(image, 404.0f, 414.0f, 614.0f, 464.0f, rgb255(140, 110, 50));
    return image;
}
