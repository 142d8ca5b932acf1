// The desktop's scaling rule for the page: web/sizing.js asks where the picture goes in the
// device pixels it has, so both place it alike.
#include <emscripten.h>

#include <cstdint>

#include "platform/core/scaling.h"

// Writes x, y, width and height of the picture under `--scaling auto` on an output of
// outputWidth x outputHeight pixels into place[0..3].
extern "C" EMSCRIPTEN_KEEPALIVE void ringsPlacePicture(int pictureWidth, int pictureHeight,
                                                       int outputWidth, int outputHeight,
                                                       int32_t* place) {
    const PictureRect rect =
        placePicture(Scaling::Auto, pictureWidth, pictureHeight, outputWidth, outputHeight);
    place[0] = rect.x;
    place[1] = rect.y;
    place[2] = rect.w;
    place[3] = rect.h;
}
