// The painters of the game's pictures, one function per bitmap (or per family of bitmaps).
#pragma once

#include "art/image.h"

// Playfield and screens, 640 x 480, drawn without the colour key.
Image paintSpace();
Image paintSelectScreen();
Image paintResultScreen();

// Sprites, drawn with the colour key: black is transparent.
Image paintShip();
Image paintLifeIcon();
Image paintShot();
Image paintDebris();
Image paintBall();
// type 0..5 as the game numbers them, size 1..5; every size-1 ring is the spark picture.
Image paintRing(int type, int size);

// Lettering, drawn with the colour key.
enum class Banner { Ready, Go, Over, Clear };
Image paintBanner(Banner banner);
Image paintPrompt();
Image paintComboLabel();
Image paintSecondsLabel();
// Ten glyphs 0..9 side by side, each glyphWidth x glyphHeight.
Image paintDigitStrip(int glyphWidth, int glyphHeight);
