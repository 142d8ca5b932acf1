// The page's sound worker: every clip of the game rendered from its recipe, as the desktop's
// generator renders it, away from the frames. Only the page's worker (sound-worker.js) loads it.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "sound/bank.h"

namespace {
std::vector<int16_t> rendered; // the clip last rendered
} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int ringsClipCount() {
    return ClipCount;
}

// Renders the clip and returns its length in samples (mono, 16-bit, at the clips' rate).
extern "C" EMSCRIPTEN_KEEPALIVE int ringsRenderClip(int clip) {
    rendered = renderClip(static_cast<Clip>(clip));
    return static_cast<int>(rendered.size());
}

extern "C" EMSCRIPTEN_KEEPALIVE const int16_t* ringsClipSamples() {
    return rendered.data();
}
