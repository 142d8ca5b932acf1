/*
 * Draws a bordered box with a title and a hint in the middle of an RGB565 picture, and remembers
 * the last picture presented so that it can be shown again when the card changes. With no card up,
 * the caller's own pixels are passed straight through; otherwise they are copied into a packed
 * buffer and the card is drawn there. That buffer gets its size from open, which must therefore
 * come before a card is presented. All drawing ends in Canvas::fill.
 */
#include "platform/core/pause_card.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

constexpr uint16_t CardFill = 0x0843;   // very dark blue-grey
constexpr uint16_t CardBorder = 0xFFFF; // white
constexpr uint16_t TitleInk = 0xFFFF;
constexpr uint16_t HintInk = 0xC618; // light grey

constexpr int CardWidth = 360;
constexpr int CardHeight = 132;
constexpr int BorderWidth = 3;
constexpr int TitleScale = 6; // one glyph cell becomes 6 x 6 pixels
// Both hints have 26 characters, so at this scale a line is 26 * 12 - 2 = 310 pixels wide, within
// the 354 left inside the border. A longer hint has to be checked against that.
constexpr int HintScale = 2;
constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;
constexpr int TitleTop = 22; // from the card's top
constexpr int HintTop = 92;

// A 5 x 7 capital font, one row per byte, bit 4 the leftmost column. Only what the cards say.
struct Glyph {
    char letter;
    uint8_t rows[GlyphHeight];
};
// A new text on a card needs its letters added here, since a character without an entry leaves
// only a gap.
constexpr Glyph Font[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x1B, 0x11}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
};

const Glyph* glyphOf(char letter) {
    for (const Glyph& g : Font) {
        if (g.letter == letter) {
            return &g;
        }
    }
    return nullptr; // a space
}

struct Canvas {
    uint16_t* pixels;
    int width;
    int height;
    int pitch;

    // Right and bottom are exclusive. Rows are pitch pixels apart, which may be more than width.
    void fill(int left, int top, int right, int bottom, uint16_t colour) const {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width);
        bottom = std::min(bottom, height);
        for (int y = top; y < bottom; ++y) {
            std::fill(pixels + static_cast<long>(y) * pitch + left,
                      pixels + static_cast<long>(y) * pitch + right, colour);
        }
    }
};

// Text is one glyph cell apart; the line is centred on centreX.
void drawText(const Canvas& canvas, std::string_view text, int centreX, int top, int scale,
              uint16_t ink) {
    // A cell is the glyph and one blank column; the blank after the last glyph is taken off the
    // line's width so that it does not pull the text off centre. PAUSED at scale 6 is 6 * 36 - 6 =
    // 210 pixels wide.
    const int advance = (GlyphWidth + 1) * scale;
    const int lineWidth = static_cast<int>(text.size()) * advance - scale;
    int x = centreX - lineWidth / 2;
    for (char letter : text) {
        if (const Glyph* g = glyphOf(letter)) {
            for (int row = 0; row < GlyphHeight; ++row) {
                for (int col = 0; col < GlyphWidth; ++col) {
                    // Column 0 tests bit 4 and column 4 tests bit 0.
                    if ((g->rows[row] >> (GlyphWidth - 1 - col) & 1) != 0) {
                        canvas.fill(x + col * scale, top + row * scale, x + (col + 1) * scale,
                                    top + (row + 1) * scale, ink);
                    }
                }
            }
        }
        // Moves on even when no glyph was found, which is what makes a space.
        x += advance;
    }
}

// Every card but Paused gets the second hint; drawCard has already turned None away.
std::string_view hintOf(Card card) {
    return card == Card::Paused ? "PRESS P OR START TO RESUME" : "CLICK THE WINDOW TO RESUME";
}

} // namespace

// On a 640 x 480 picture the box runs from (140, 174) to (500, 306).
CardBox cardBox(int pictureWidth, int pictureHeight) {
    const int left = (pictureWidth - CardWidth) / 2;
    const int top = (pictureHeight - CardHeight) / 2;
    return CardBox{left, top, left + CardWidth, top + CardHeight};
}

void drawCard(Card card, uint16_t* pixels, int width, int height, int pitchPixels) {
    if (card == Card::None || pixels == nullptr) {
        return;
    }
    const Canvas canvas{pixels, width, height, pitchPixels};
    const CardBox box = cardBox(width, height);
    // The border is the whole box filled first, of which the smaller second fill leaves only a rim
    // 3 pixels wide; the order matters.
    canvas.fill(box.left, box.top, box.right, box.bottom, CardBorder);
    canvas.fill(box.left + BorderWidth, box.top + BorderWidth, box.right - BorderWidth,
                box.bottom - BorderWidth, CardFill);
    const int centre = (box.left + box.right) / 2;
    drawText(canvas, "PAUSED", centre, box.top + TitleTop, TitleScale, TitleInk);
    drawText(canvas, hintOf(card), centre, box.top + HintTop, HintScale, HintInk);
}

void drawCardOverCopy(Card card, const uint16_t* pixels, int pitchPixels, uint16_t* copy, int width,
                      int height) {
    // Row by row, since the source's pitch may differ from the copy's, which is exactly width.
    for (int y = 0; y < height; ++y) {
        std::memcpy(copy + static_cast<size_t>(y) * static_cast<size_t>(width),
                    pixels + static_cast<ptrdiff_t>(y) * pitchPixels,
                    static_cast<size_t>(width) * 2);
    }
    drawCard(card, copy, width, height, width);
}

// Leaves the card as it was, so one set earlier appears on the first picture presented.
void CardedPicture::open(int pictureWidth, int pictureHeight) {
    width = pictureWidth;
    height = pictureHeight;
    copy.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    lastPixels = nullptr;
}

ShownPicture CardedPicture::present(const uint16_t* pixels, int pitchPixels) {
    // Noted before the card is looked at, so a picture shown without a card can still be drawn
    // again once one comes up. Only the pointer is kept, not the pixels.
    lastPixels = pixels;
    lastPitch = pitchPixels;
    if (card == Card::None) {
        return ShownPicture{pixels, pitchPixels};
    }
    // Every call starts from a fresh copy of the picture, so nothing of an earlier card remains.
    // The pointer returned leads into this object's buffer, which the next carded picture
    // overwrites.
    drawCardOverCopy(card, pixels, pitchPixels, copy.data(), width, height);
    return ShownPicture{copy.data(), width};
}

// Draws nothing itself: on true the caller shows the result of again(), which for None is the bare
// picture.
bool CardedPicture::setCard(Card shown) {
    if (shown == card) {
        return false;
    }
    card = shown;
    return hasPicture();
}
