#include "platform/frame_sound.h"

#include <algorithm>

#include "app/constants.h"

FrameSound::FrameSound(int outputRate, bool muted, int volume)
    : mixer(outputRate), player(bank, mixer),
      perFrame(outputRate * static_cast<int>(FrameMilliseconds) / 1000),
      buffer(static_cast<size_t>(2 * perFrame * 2)) {
    mixer.setMuted(muted);
    mixer.setVolume(volume);
}

int FrameSound::fadeOut() {
    // Muting ramps the gain to nothing within 20 ms; two thirds of a frame cover it, and the
    // last 2 ms before the silence stay under a tenth of the level. Unmuted again, the gain
    // ramps back up with the next frame's mix.
    const int length = 2 * perFrame / 3;
    const bool wasMuted = mixer.muted();
    mixer.setMuted(true);
    mixer.mix(buffer.data(), length);
    mixer.setMuted(wasMuted);
    return length;
}

int FrameSound::afterFrame(const SoundCue* cues, int count, int queuedFrames) {
    for (int i = 0; i < count; ++i) {
        player.play(cues[i]);
    }
    // A frame and a quarter ahead rides out a late frame and keeps the sound within two frames
    // of the picture. The frames' pace and the output's clock differ a little; topping up to
    // the mark absorbs it.
    const int wanted = std::clamp(aheadFrames() - queuedFrames, 0, 2 * perFrame);
    if (wanted > 0) {
        mixer.mix(buffer.data(), wanted);
    }
    return wanted;
}
