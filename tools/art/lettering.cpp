// Banners, the title prompt, the labels of the playfield and the digit strips.
#include <algorithm>
#include <cmath>
#include <string>

#include "art/font.h"
#include "art/pictures.h"

namespace {

constexpr int BannerWidth = 400;
constexpr int BannerHeight = 72;

struct BannerText {
    const char* text;
    float inkHeight;
    TextLook look;
};

// The initialisers follow the field order of TextLook: top, bottom and outline colours, outline
// width, glow colour, radius and strength, then shine.
BannerText bannerText(Banner banner) {
    switch (banner) {
    case Banner::Ready:
        return {"READY",
                52.0f,
                {rgb255(255, 250, 215), rgb255(255, 160, 30), rgb255(60, 26, 8), 2.0f,
                 rgb255(255, 120, 20), 3.0f, 0.55f, 0.35f}};
    case Banner::Go:
        return {"GO!",
                52.0f,
                {rgb255(235, 255, 235), rgb255(60, 230, 100), rgb255(8, 48, 20), 2.0f,
                 rgb255(40, 255, 90), 3.0f, 0.55f, 0.35f}};
    case Banner::Over:
        return {"GAME OVER",
                46.0f,
                {rgb255(255, 225, 215), rgb255(225, 40, 50), rgb255(60, 8, 16), 2.0f,
                 rgb255(255, 40, 40), 3.0f, 0.55f, 0.3f}};
    case Banner::Clear:
    default:
        return {"STAGE CLEAR",
                46.0f,
                {rgb255(240, 252, 255), rgb255(70, 200, 255), rgb255(8, 28, 60), 2.0f,
                 rgb255(40, 150, 255), 3.0f, 0.55f, 0.35f}};
    }
}

// The largest lettering of the given ink height that fits the width, narrowing if it must.
TextStyle fitStyle(const std::string& text, float inkHeight, float maxWidth) {
    // The pen grows with the height but never gets thinner than 2 pixels.
    const float stroke = std::max(2.0f, inkHeight * 0.15f);
    // Inverts textHeight, so six units plus the stroke give back inkHeight.
    const float unitY = (inkHeight - stroke) / 6.0f;
    const float gap = stroke * 0.8f;
    const float n = static_cast<float>(text.size());
    // Solves textWidth for unitX, so the text must not be empty. At height 46 and width 376 the
    // stroke is 6.9, the gap 5.52 and unitY about 6.52. "GAME OVER" could take a unitX of 7.49 and
    // keeps 6.52, while "STAGE CLEAR" is narrowed to about 5.57.
    const float widest = ((maxWidth + gap) / n - stroke - gap) / 4.0f;
    return {std::min(unitY, widest), unitY, stroke, gap};
}

} // namespace

Image paintBanner(Banner banner) {
    const BannerText b = bannerText(banner);
    Image image(BannerWidth, BannerHeight);
    // Keeps 12 pixels free on each side for the outline and the glow.
    const TextStyle style = fitStyle(b.text, b.inkHeight, BannerWidth - 24.0f);
    const float top = (BannerHeight - textHeight(style)) * 0.5f;
    drawText(image, b.text, style, b.look, BannerWidth * 0.5f, top, Align::Centre);
    return image;
}

Image paintPrompt() {
    Image image(316, 32);
    const TextStyle style{3.0f, 3.0f, 4.0f, 3.0f};
    const TextLook look{rgb255(255, 255, 255),
                        rgb255(140, 220, 255),
                        rgb255(10, 24, 60),
                        1.5f,
                        rgb255(40, 140, 255),
                        2.5f,
                        0.5f,
                        0.0f};
    const std::string text = "PRESS FIRE (Z)";
    // Rounded so that the strokes, all of whole-pixel size here, keep crisp edges: 14 glyphs take
    // 14 * 19 - 3 = 263 pixels, and the 26.5 left over on each side becomes 27.
    const float left = std::round((316.0f - textWidth(text, style)) * 0.5f);
    drawText(image, text, style, look, left, 5.0f, Align::Left);
    return image;
}

namespace {

// The labels sit just right of their numbers, in the numbers' height, in amber.
const TextLook LabelLook{rgb255(255, 235, 150),
                         rgb255(255, 165, 40),
                         rgb255(50, 22, 6),
                         1.0f,
                         rgb255(0, 0, 0),
                         0.0f,
                         0.0f,
                         0.0f};

Image paintLabel(const std::string& text, int width) {
    Image image(width, 16);
    // The ink is 14 pixels high and starts at 1, which leaves one pixel above and below for the
    // outline. "COMBO" is 58 wide and ends at 62 of 64, "SEC" is 34 wide and ends at 38 of 40.
    drawText(image, text, TextStyle{2.0f, 2.0f, 2.0f, 2.0f}, LabelLook, 4.0f, 1.0f, Align::Left);
    return image;
}

} // namespace

Image paintComboLabel() {
    return paintLabel("COMBO", 64);
}

Image paintSecondsLabel() {
    return paintLabel("SEC", 40);
}

// Only the height selects the style; the width just sets the spacing of the cells. The ink does
// not scale with either argument, so a new cell size has to be checked against the fixed sizes
// below.
Image paintDigitStrip(int glyphWidth, int glyphHeight) {
    Image image(glyphWidth * 10, glyphHeight);
    TextStyle style{};
    TextLook look{};
    float left = 0;
    float top = 0;
    // Ink of 10 x 14 pixels, plus one pixel of outline all round.
    if (glyphHeight <= 16) {
        // The playfield: white over a dark edge, readable over rings and stars alike.
        style = {2.0f, 2.0f, 2.0f, 0.0f};
        look = {
            rgb255(255, 255, 255), rgb255(150, 215, 255), rgb255(12, 20, 50), 1.0f, {}, 0, 0, 0};
        left = 3.0f;
        top = 1.0f;
    } else if (glyphHeight <= 20) {
        // The stage cells: narrow gold figures on the dark panels.
        style = {1.5f, 16.0f / 6.0f, 2.0f, 0.0f};
        // Ink of 8 x 18 pixels; with zero outline width and glow radius drawText skips both of
        // those layers.
        look = {rgb255(255, 245, 190), rgb255(255, 180, 60), {}, 0.0f, {}, 0, 0, 0};
        left = 1.0f;
        top = 1.0f;
    } else {
        // The result screen: tall gold figures with a bright band.
        style = {3.0f, 16.0f / 3.0f, 4.0f, 0.0f};
        // Ink of 16 x 36 pixels from (2, 2), so a cell needs at least 19 x 39 to hold the outline
        // as well.
        look = {
            rgb255(255, 252, 225), rgb255(255, 165, 35), rgb255(60, 28, 6), 1.0f, {}, 0, 0, 0.35f};
        left = 2.0f;
        top = 2.0f;
    }
    for (int d = 0; d < 10; ++d) {
        const std::string digit(1, static_cast<char>('0' + d));
        // Each digit is placed by its cell and not by the text advance. drawText clips to the
        // whole strip only, so ink wider than a cell would run into the next digit.
        drawText(image, digit, style, look, static_cast<float>(d * glyphWidth) + left, top,
                 Align::Left);
    }
    return image;
}
