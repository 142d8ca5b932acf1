// The desktop's sound: the clips through the mixer into SDL's default audio device.
#pragma once

#include <memory>
#include <string>

#include "platform/sound/sound_events.h"

struct AudioSettings {
    bool muted = false;
    int volume = 100;                     // 0 .. 100
    std::string soundDirectory = "sound"; // empty: no sounds were found
    std::string placesLooked;             // where they were looked for, to say so
};

// With the first frame, opens the device (signed 16-bit stereo at 48 kHz, or 44.1 kHz where only
// that is offered) and reads the clips. Each frame then plays its cues and tops up the ring the
// device's callback reads from, so the output rides out a late frame, stays within two frames of
// the picture and falls silent while no frames run (paused, or the window inactive), the music
// resuming where it was. With no
// device, or one that fails, it says so in one line on stderr and the game plays on silently.
std::unique_ptr<SoundListener> openSdlAudio(const AudioSettings& settings);
