/*
 * Holds one frame's cues and a mute flag in file-level state until deliverSounds() passes them to
 * the registered listeners and resets both. Cues keep the order they were raised in, while
 * stopSounds() bypasses the queue and calls the listeners at once. There is no locking, so
 * raising, registering and delivering have to happen on one thread.
 */
#include "platform/sound/sound_events.h"

#include <charconv>

namespace {

SoundCue queue[SoundQueueSize];
int queued = 0;
bool muteToggles = false;
SoundListener* listeners[SoundListenerSlots] = {};

struct EventName {
    const char* name;
    bool withDetail;
};

// Indexed by SoundEvent.
constexpr EventName eventNames[] = {
    {"shot", false},       {"split", true},        {"burst", true},      {"vanish", true},
    {"resist", true},      {"spark-hit", false},   {"crash", false},     {"ready", false},
    {"go", false},         {"stage-clear", false}, {"game-over", false}, {"combo", true},
    {"cursor", false},     {"confirm", false},     {"tally", true},      {"new-best", false},
    {"music-menu", false}, {"music-play", false},
};
// Catches a missing or extra name as long as PlayMusic stays the last event; the order of the
// names has to be kept by hand.
static_assert(sizeof(eventNames) / sizeof(eventNames[0]) ==
                  static_cast<int>(SoundEvent::PlayMusic) + 1,
              "a name for every sound event");

} // namespace

void raiseSound(SoundEvent event, int16_t detail, int16_t x) {
    if (queued < SoundQueueSize) {
        queue[queued++] = SoundCue{event, detail, x};
    }
}

void appendSoundName(std::string& out, const SoundCue& cue) {
    const EventName& entry = eventNames[static_cast<int>(cue.event)];
    out += entry.name;
    if (entry.withDetail) {
        // An int16_t needs at most six characters (-32768), so the conversion always fits;
        // to_chars writes no terminator, hence the length taken from its end pointer.
        char digits[8];
        const char* end = std::to_chars(digits, digits + sizeof digits, cue.detail).ptr;
        out += '-';
        out.append(digits, static_cast<size_t>(end - digits));
    }
}

std::string soundName(const SoundCue& cue) {
    std::string name;
    appendSoundName(name, cue);
    return name;
}

bool addSoundListener(SoundListener* listener) {
    for (SoundListener*& slot : listeners) {
        if (slot == nullptr) {
            slot = listener;
            return true;
        }
    }
    return false;
}

void removeSoundListener(SoundListener* listener) {
    for (SoundListener*& slot : listeners) {
        if (slot == listener) {
            slot = nullptr;
        }
    }
}

void requestMuteToggle() {
    muteToggles = !muteToggles; // two presses between frames cancel out
}

void stopSounds() {
    for (SoundListener* listener : listeners) {
        if (listener != nullptr) {
            listener->framesStopped();
        }
    }
}

void deliverSounds(uint64_t frame) {
    for (SoundListener* listener : listeners) {
        if (listener == nullptr) {
            continue;
        }
        // The toggle goes first, so a listener hears of it before this frame's cues arrive.
        if (muteToggles) {
            listener->muteToggled();
        }
        listener->soundsOfFrame(frame, queue, queued);
    }
    // Reset only after the loop, so that each listener gets the same toggle.
    muteToggles = false;
    queued = 0;
}

void clearSounds() {
    queued = 0;
    muteToggles = false;
}
