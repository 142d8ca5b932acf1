/*
 * Works out where a picture goes in an output area and how large its window can be, in pure
 * integer arithmetic with no state. placePicture starts from the largest rectangle of the
 * picture's shape and, depending on the mode, replaces it with a whole-number multiple.
 * windowScale picks a scale for the client area, and placeWindow centres a client area with its
 * frame in the usable area. Picture sizes must be above zero, as they are divided by.
 */
#include "platform/core/scaling.h"

#include <algorithm>

namespace {

// A whole-number scale is kept unless it is below 85 % of the fit's size.
constexpr int64_t IntegerShareNumerator = 85;
constexpr int64_t IntegerShareDenominator = 100;

// An odd pixel left over goes to the right or the bottom.
PictureRect centred(int w, int h, int outputWidth, int outputHeight) {
    return PictureRect{(outputWidth - w) / 2, (outputHeight - h) / 2, w, h};
}

} // namespace

// The match is exact, case included; on false, scaling keeps its old value.
bool parseScaling(std::string_view text, Scaling& scaling) {
    struct Name {
        std::string_view text;
        Scaling scaling;
    };
    constexpr Name names[] = {
        {"auto", Scaling::Auto}, {"integer", Scaling::Integer}, {"fit", Scaling::Fit}};
    for (const Name& n : names) {
        if (n.text == text) {
            scaling = n.scaling;
            return true;
        }
    }
    return false;
}

PictureRect fitPicture(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight) {
    int w = outputWidth;
    int h = outputHeight;
    // Compare the two aspect ratios by cross-multiplying, in 64 bits to be safe from overflow.
    const int64_t wide = static_cast<int64_t>(outputWidth) * pictureHeight;
    const int64_t tall = static_cast<int64_t>(outputHeight) * pictureWidth;
    // For 640 x 480 in 1920 x 1080, wide is 921600 and tall 691200, so the height stays 1080 and
    // the width becomes 691200 / 480 = 1440.
    if (wide > tall) {
        w = static_cast<int>(tall / pictureHeight); // bars left and right
    } else if (wide < tall) {
        h = static_cast<int>(wide / pictureWidth); // bars top and bottom
    }
    return centred(w, h, outputWidth, outputHeight);
}

PictureRect placePicture(Scaling scaling, int pictureWidth, int pictureHeight, int outputWidth,
                         int outputHeight) {
    const PictureRect fit = fitPicture(pictureWidth, pictureHeight, outputWidth, outputHeight);
    // Rounded down, so it is 0 when the picture is larger than the output either way; only the fit
    // can then be used.
    const int factor = std::min(outputWidth / pictureWidth, outputHeight / pictureHeight);
    if (scaling == Scaling::Fit || factor < 1) {
        return fit;
    }
    const int w = pictureWidth * factor;
    // In 1920 x 1080 a 640 x 480 picture doubles to 1280, about 89 % of 1440, and is kept; in 1366
    // x 768 the factor is 1, and 640 of 1024 is too small.
    const bool tooSmall =
        static_cast<int64_t>(w) * IntegerShareDenominator < fit.w * IntegerShareNumerator;
    if (scaling == Scaling::Auto && tooSmall) {
        return fit;
    }
    return centred(w, pictureHeight * factor, outputWidth, outputHeight);
}

int windowScale(int pictureWidth, int pictureHeight, const PictureRect& usable,
                const WindowFrame& frame, int maxScale) {
    for (int scale = maxScale; scale > 1; --scale) {
        const bool fitsAcross = pictureWidth * scale + frame.left + frame.right <= usable.w;
        const bool fitsDown = pictureHeight * scale + frame.top + frame.bottom <= usable.h;
        if (fitsAcross && fitsDown) {
            return scale;
        }
    }
    // Scale 1 is the answer even if it does not fit; placeWindow copes with that.
    return 1;
}

PictureRect placeWindow(int clientWidth, int clientHeight, const PictureRect& usable,
                        const WindowFrame& frame) {
    const int outerWidth = clientWidth + frame.left + frame.right;
    const int outerHeight = clientHeight + frame.top + frame.bottom;
    // Should it not fit, the title bar and the left edge stay reachable.
    const int outerX = usable.x + std::max(0, (usable.w - outerWidth) / 2);
    const int outerY = usable.y + std::max(0, (usable.h - outerHeight) / 2);
    // The result is the client area, so the frame's left and top are added back to the outer
    // corner.
    return PictureRect{outerX + frame.left, outerY + frame.top, clientWidth, clientHeight};
}
