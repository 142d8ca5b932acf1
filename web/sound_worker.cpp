// The page's sound worker: the clips the page asks for, rendered from their recipes as the
// desktop's generator renders them, away from the frames. Only sound-worker.js loads it.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "sound/bank.h"

namespace {
std::vector<int16_t> rendered; // the clip last rendered
} // namespace

// Renders the clip and returns its length in samples (mono, 16-bit, at the clips' rate); a
// number that names no clip renders nothing.
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRenderClip(int clip) {
    rendered = clip >= 0 && clip < ClipCount ? renderClip(static_cast<Clip>(clip))
                                             : std::vector<int16_t>{};
    return static_cast<int>(rendered.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* ringsClipSamples() {
    return rendered.data();
}
