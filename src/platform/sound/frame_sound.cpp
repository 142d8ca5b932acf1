#include "platform/sound/frame_sound.h"

#include <algorithm>
#include <cstring>

#include "app/constants.h"

FrameSound::FrameSound(int outputRate, int deviceFrames, bool muted, int volume)
    : mixer(outputRate), player(bank, mixer), rate(outputRate),
      deviceFrames(std::max(deviceFrames, 1)), muted(muted) {
    mixer.setMuted(muted);
    mixer.setVolume(volume);
}

void FrameSound::send(const Command& command) {
    if (!commands.push(command)) {
        ++dropped;
    }
}

void FrameSound::afterFrame(const SoundCue* cues, int count, uint64_t micros) {
    for (int i = 0; i < count; ++i) {
        send(Command{Kind::Cue, cues[i], micros});
    }
    send(Command{Kind::FrameEnd, {}, micros});
}

void FrameSound::toggleMute() {
    send(Command{Kind::Mute, {}, 0});
}

void FrameSound::framesStopped() {
    send(Command{Kind::Stop, {}, 0});
}

void FrameSound::take(const Command& command, uint64_t micros, bool deviceLate) {
    if (command.kind == Kind::Mute) {
        muted = !muted;
        if (fadeLeft == -1) {
            mixer.setMuted(muted);
        }
        return;
    }
    if (command.kind == Kind::Stop) {
        // Muting ramps the gain to nothing within 20 ms, two thirds of a frame; the mixer then
        // rests, so the music keeps its place.
        mixer.setMuted(true);
        fadeLeft =
            rate * static_cast<int>(FrameMilliseconds) * 2 / 3 / 1000 + Mixer::LookAheadFrames;
        return;
    }
    if (fadeLeft != -1) {
        fadeLeft = -1; // frames again: the gain ramps back up from where the fade left it
        mixer.setMuted(muted);
    }
    if (command.kind == Kind::Cue) {
        player.play(command.cue);
        return;
    }
    const uint64_t wait = micros > command.micros ? micros - command.micros : 0;
    if (command.micros < runningSince) {
        startWaitMax = std::max(startWaitMax, wait); // the device's own start
        return;
    }
    if (deviceLate) {
        // The device itself kept the frame waiting: its stall, not the game's latency.
        ++lateFrames;
        lateWaitMax = std::max(lateWaitMax, wait);
        return;
    }
    waitSum += wait;
    waitMax = std::max(waitMax, wait);
    ++frameCount;
}

void FrameSound::render(int16_t* stereo, int frames, uint64_t micros) {
    const uint64_t gap = called && micros > lastCall ? micros - lastCall : 0;
    const bool late = !called || gap > 2 * static_cast<uint64_t>(deviceFrames) * 1000000 /
                                           static_cast<uint64_t>(rate);
    called = true;
    lastCall = micros;
    if (!running) {
        // A device may take its first buffer and then nothing for a while (a sound server's
        // stream can take a second to start): until it asks again in time it gets silence,
        // so the sound does not break off after its first buffer.
        if (late) {
            std::memset(stereo, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
            return;
        }
        running = true;
        runningSince = micros;
    }
    if (fadeLeft == -1 && late) {
        ++lateCalls;
        longestGap = std::max(longestGap, gap);
    }
    Command command;
    while (commands.pop(command)) {
        take(command, micros, late);
    }
    int mixed = frames;
    if (fadeLeft >= 0) {
        mixed = std::min(fadeLeft, frames);
        fadeLeft -= mixed;
    }
    if (mixed > 0) {
        mixer.mix(stereo, mixed);
    }
    rests.store(fadeLeft == 0, std::memory_order_release);
    std::memset(stereo + 2 * mixed, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames - mixed));
}

SoundFigures FrameSound::figures() const {
    SoundFigures out;
    // A frame's first sound goes out at the head of the buffer just asked for, behind what the
    // device still holds: at most one buffer.
    const double buffer = 1000.0 * deviceFrames / rate;
    out.frames = frameCount;
    out.meanMilliseconds = frameCount == 0 ? 0.0
                                           : buffer + static_cast<double>(waitSum) / 1000.0 /
                                                          static_cast<double>(frameCount);
    out.maxMilliseconds = frameCount == 0 ? 0.0 : buffer + static_cast<double>(waitMax) / 1000.0;
    out.lateCalls = lateCalls;
    out.longestGapMilliseconds = static_cast<double>(longestGap) / 1000.0;
    out.droppedCues = dropped;
    out.startMilliseconds = static_cast<double>(startWaitMax) / 1000.0;
    out.framesOnLateDevice = lateFrames;
    out.lateDeviceMilliseconds = static_cast<double>(lateWaitMax) / 1000.0;
    return out;
}
