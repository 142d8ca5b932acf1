// The sound of the frames for an output that is fed from the frame loop (SDL's audio queue, the
// browser's Web Audio): after each frame it plays the frame's cues and mixes just enough to keep
// the output a frame and a quarter ahead. While no frame runs nothing is mixed, so the output
// falls silent and the music goes on from where it was. No SDL, no threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/sound_events.h"
#include "platform/mixer.h"
#include "platform/sound_bank.h"
#include "platform/sound_player.h"

class FrameSound {
  public:
    FrameSound(int outputRate, bool muted, int volume);
    FrameSound(const FrameSound&) = delete;
    FrameSound& operator=(const FrameSound&) = delete;

    SoundBank& clips() { return bank; }
    void toggleMute() { mixer.setMuted(!mixer.muted()); }

    // Plays the cues, then mixes for an output that still holds `queuedFrames` stereo frames;
    // returns how many it wrote to samples() (0 when the output is far enough ahead).
    int afterFrame(const SoundCue* cues, int count, int queuedFrames);
    const int16_t* samples() const { return buffer.data(); }

    // Frames have stopped: mixes a short fade to silence for the output to play in place of
    // what it still holds, and returns its length. The next frame's sound fades back in.
    int fadeOut();

    // Output frames in one game frame, and the level kept queued.
    int frameFrames() const { return perFrame; }
    int aheadFrames() const { return perFrame * 5 / 4; }

  private:
    SoundBank bank;
    Mixer mixer;
    SoundPlayer player;
    int perFrame;
    std::vector<int16_t> buffer; // two frames of stereo, the most one call mixes
};
