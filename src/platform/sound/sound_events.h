// What the game wants heard: the game and the scenes raise a cue where something happens, and
// after every frame the shell hands the frame's cues to whoever listens (the audio player, the
// --sound-log writer). The game knows nothing of how, or whether, they are played.
#pragma once

#include <cstdint>
#include <string>

enum class SoundEvent : uint8_t {
    Shot,       // a shot left the ship
    Split,      // a ring broke into four; detail: its size
    Burst,      // a ring burst into sparks; detail: its size
    Vanish,     // a ring was destroyed outright; detail: its size
    Resist,     // a ring shrugged a hit off; detail: its size
    SparkHit,   // a spark hit the ship (the crash follows)
    Crash,      // the ship was lost
    Ready,      // an attempt begins
    Go,         // the banner turns to GO
    StageClear, // the stage is cleared
    GameOver,   // the last ship is gone
    Combo,      // the chain reached a tenth; detail: its length
    Cursor,     // the stage-select cursor moved
    Confirm,    // a choice was made (leaving the title, starting a stage, leaving the tally)
    TallyRow,   // a row of the tally landed; detail: rows landed so far, 1 to 6
    NewBest,    // the tally reached a new best score
    MenuMusic,  // the menus' music plays; detail: TallyMusicDetail for the tally's own
    PlayMusic,  // a stage's music plays; detail: the stage, 0 .. 19 (a clear or a game over
                // silences it)
};

// The detail of the tally's music cue; the title and the grid give 0.
constexpr int16_t TallyMusicDetail = 1;

// Where on the screen's width a cue happens, for its place between the speakers; NoPlace for
// the cues that belong to no spot (music, menus, the banners).
constexpr int16_t NoPlace = -1;

struct SoundCue {
    SoundEvent event;
    int16_t detail;
    int16_t x = NoPlace;
};

// Room for the cues of one frame. At most 20 shots hit in a frame, and the other cues of a
// frame are few, so the queue never fills in play; a cue beyond it is dropped.
constexpr int SoundQueueSize = 64;

// Called by the game where things happen.
void raiseSound(SoundEvent event, int16_t detail = 0, int16_t x = NoPlace);

// The name in the sound log: "shot", "split-4", "combo-20", "tally-3", "music-menu", ...
void appendSoundName(std::string& out, const SoundCue& cue);
std::string soundName(const SoundCue& cue);

// Told, after every frame, what it raised, in the order raised (count may be 0), so that a
// player can keep its output in step with the frames.
class SoundListener {
  public:
    virtual ~SoundListener() = default;
    virtual void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) = 0;
    // The player pressed the mute key since the last frame.
    virtual void muteToggled() {}
    // Frames stop for a while (paused, or the window lost its focus).
    virtual void framesStopped() {}
};

// At most a few listeners at a time; each is added once and removed before it goes away.
constexpr int SoundListenerSlots = 4;
bool addSoundListener(SoundListener* listener);
void removeSoundListener(SoundListener* listener);

// The mute key, from the window's events; passed on with the next frame.
void requestMuteToggle();
// The shell, when frames stop: passed on at once.
void stopSounds();

// The shell's side, after every frame: hands the cues raised since the last call to the
// listeners, stamped with the frame, then empties the queue. Cues raised between frames (a
// scene's entry) go with the next frame.
void deliverSounds(uint64_t frame);
// Forgets cues not yet delivered (a new run).
void clearSounds();
