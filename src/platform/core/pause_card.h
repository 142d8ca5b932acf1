// The card shown over the picture while no frames run: drawn onto a copy of the presented
// picture, never into the game's back buffer, and scaled with it.
#pragma once

#include <cstdint>
#include <vector>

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

// What a presenter shows: the picture it was handed, or a copy with the card drawn over it.
struct ShownPicture {
    const uint16_t* pixels;
    int pitchPixels;
};

// The last picture a presenter was handed and the card over it, for the window and the page
// alike. The copy is allocated at open, so showing the card needs no memory later.
class CardedPicture {
  public:
    void open(int width, int height);
    // Forgets the last picture, which goes away with the presentation.
    void close() { lastPixels = nullptr; }
    // What to show for this picture; the picture must stay as it is until the next one comes
    // (the game's back buffer does, between frames).
    ShownPicture present(const uint16_t* pixels, int pitchPixels);
    // The card from now on. True when it changed and there is a picture to show again with it,
    // since no frame may come to show it while paused or inactive.
    bool setCard(Card shown);
    bool hasPicture() const { return lastPixels != nullptr; }
    // The last picture again, with the card now up.
    ShownPicture again() { return present(lastPixels, lastPitch); }

  private:
    int width = 0;
    int height = 0;
    Card card = Card::None;
    const uint16_t* lastPixels = nullptr;
    int lastPitch = 0;
    std::vector<uint16_t> copy;
};
