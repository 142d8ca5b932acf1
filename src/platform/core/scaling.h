// Where the picture goes on a screen or in a window, and how large a window to open. No SDL here:
// the rules are plain arithmetic on sizes.
#pragma once

#include <cstdint>
#include <string_view>

struct PictureRect {
    int x;
    int y;
    int w;
    int h;
};

enum class Scaling : uint8_t {
    Auto,    // whole-number scale, unless that leaves the picture much smaller than the fit
    Integer, // the largest whole-number scale that fits (the fit when not even x1 does)
    Fit,     // as large as the aspect ratio allows
};

// "auto", "integer" or "fit".
bool parseScaling(std::string_view text, Scaling& scaling);

// The largest rectangle of the picture's aspect ratio that fits the output, centred in it.
PictureRect fitPicture(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight);
// The picture's place on an output of the given size under the scaling rule, centred.
PictureRect placePicture(Scaling scaling, int pictureWidth, int pictureHeight, int outputWidth,
                         int outputHeight);

// A window's frame, in pixels on each side of its client area.
struct WindowFrame {
    int top;
    int left;
    int bottom;
    int right;
};

// The largest whole-number scale, at most maxScale and at least 1, whose window with its frame
// fits the usable area.
int windowScale(int pictureWidth, int pictureHeight, const PictureRect& usable,
                const WindowFrame& frame, int maxScale);
// Where the client area of a window of the given size goes: the framed window centred in the
// usable area, its top-left corner kept inside it.
PictureRect placeWindow(int clientWidth, int clientHeight, const PictureRect& usable,
                        const WindowFrame& frame);
