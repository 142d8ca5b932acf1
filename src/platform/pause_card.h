// The card shown over the picture while no frames run: drawn onto a copy of the presented
// picture, never into the game's back buffer, and scaled with it.
#pragma once

#include <cstdint>

enum class Card : uint8_t {
    None,
    Paused,   // paused by the player: P, Pause or a pad's Start resumes
    Inactive, // the window lost the focus: coming back to it resumes
};

// Box of the card on a picture of the given size; right and bottom exclusive.
struct CardBox {
    int left;
    int top;
    int right;
    int bottom;
};
CardBox cardBox(int pictureWidth, int pictureHeight);

// Draws the card over an RGB565 picture in place; Card::None draws nothing.
void drawCard(Card card, uint16_t* pixels, int width, int height, int pitchPixels);

// Copies the picture into copy (width x height, packed) and draws the card over the copy, so the
// game's back buffer is never touched; copy must already hold width x height pixels.
void drawCardOverCopy(Card card, const uint16_t* pixels, int pitchPixels, uint16_t* copy, int width,
                      int height);
