// The sound of the frames for an output whose own thread asks for samples (SDL's audio
// callback). The frame loop hands over each frame's cues through a lock-free queue; the device's
// thread plays them and mixes exactly what the device asks for, so a late frame never leaves it
// short: the music flows on and the frame's cues start with the next buffer. When frames stop
// the sound fades to silence and the mixer rests, the music keeping its place, until the next
// frame. No SDL, no threads of its own, nothing allocated after construction.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sound/mixer.h"
#include "platform/sound/sound_bank.h"
#include "platform/sound/sound_events.h"
#include "platform/sound/sound_player.h"
#include "platform/sound/spsc_queue.h"

// How long a frame's sound waited to be heard, from its frame's end to the device, while the
// device asked in time; and how often the device came for sound later than two of its buffers,
// which leaves a real device with nothing to play: an underrun.
struct SoundFigures {
    uint64_t frames = 0;
    double meanMilliseconds = 0.0;
    double maxMilliseconds = 0.0;
    uint64_t lateCalls = 0;
    double longestGapMilliseconds = 0.0;
    uint64_t droppedCues = 0; // the queue was full: the device had stopped asking
    // The longest wait of a frame that ended before the device had started asking in time.
    double startMilliseconds = 0.0;
    // Frames taken by a call that came late (counted apart from the latency), and the longest
    // such wait.
    uint64_t framesOnLateDevice = 0;
    double lateDeviceMilliseconds = 0.0;
};

class FrameSound {
  public:
    // deviceFrames: how many frames the device asks for at a time.
    FrameSound(int outputRate, int deviceFrames, bool muted, int volume);
    FrameSound(const FrameSound&) = delete;
    FrameSound& operator=(const FrameSound&) = delete;

    // Loaded before the device starts; only read after that.
    SoundBank& clips() { return bank; }

    // The frame loop's side. The frame's cues, stamped with a steady clock in microseconds.
    void afterFrame(const SoundCue* cues, int count, uint64_t micros);
    void toggleMute();
    // Frames have stopped: fade out and rest until the next frame.
    void framesStopped();
    // Whether the device has mixed the whole fade of the last stop and rests.
    bool resting() const { return rests.load(std::memory_order_acquire); }
    // Dropped cues are counted here, on the frame loop's side.
    uint64_t droppedCues() const { return dropped; }

    // The device's side: `frames` stereo frames (left, right interleaved).
    void render(int16_t* stereo, int frames, uint64_t micros);
    // Read once the device has stopped.
    SoundFigures figures() const;

  private:
    enum class Kind : uint8_t { Cue, FrameEnd, Mute, Stop };
    struct Command {
        Kind kind = Kind::FrameEnd;
        SoundCue cue{};
        uint64_t micros = 0;
    };
    void send(const Command& command);
    void take(const Command& command, uint64_t micros, bool deviceLate);

    SoundBank bank;
    Mixer mixer;
    SoundPlayer player;
    // Four frames' worth of the most cues a frame can raise, and their frame marks.
    SpscQueue<Command, 512> commands;
    uint64_t dropped = 0;
    // The device's side.
    int rate;
    int deviceFrames;
    bool muted;
    int fadeLeft = -1; // frames of the stop's fade still to mix; 0: resting; -1: playing
    std::atomic<bool> rests{false};
    bool called = false;
    bool running = false; // the device has asked twice in time
    uint64_t lastCall = 0;
    uint64_t runningSince = 0;
    uint64_t startWaitMax = 0;
    uint64_t lateFrames = 0;
    uint64_t lateWaitMax = 0;
    uint64_t waitSum = 0; // microseconds
    uint64_t waitMax = 0;
    uint64_t frameCount = 0;
    uint64_t lateCalls = 0;
    uint64_t longestGap = 0;
};
