// Turns the game's sound cues into what the mixer plays: which clip, on which voices, and the
// music of each screen. Free of SDL, so the desktop and the browser share it.
#pragma once

#include "platform/sound/mixer.h"
#include "platform/sound/sound_bank.h"
#include "platform/sound/sound_events.h"

// The clip a cue plays; false for the music cues, which play loops instead.
bool clipForCue(const SoundCue& cue, Clip& clip);
// The music a cue plays: its bed, its lead (the bed again when it has none) and its loop in the
// mixer; false for the cues that play effects.
bool musicOf(const SoundCue& cue, Clip& bed, Clip& lead, int& loop);
// How the clip shares the mixer's voices.
VoicePolicy policyOf(Clip clip);

// Where between the speakers a cue sounds, from its x on the screen, and for the effects that
// repeat fast (the shot, ring sounds, a spark) a small change of pitch and level from one
// playing to the next, taken in turn from a short table: the sound stays a function of the cues
// alone, so of the run, and draws on no random generator.
VoiceShape shapeOf(const SoundCue& cue, Clip clip, uint32_t playing);

class SoundPlayer {
  public:
    SoundPlayer(const SoundBank& bank, Mixer& mixer) : bank(bank), mixer(mixer) {}
    void play(const SoundCue& cue);

  private:
    const SoundBank& bank;
    Mixer& mixer;
    uint32_t playings[ClipCount] = {}; // how often each clip has played
};
