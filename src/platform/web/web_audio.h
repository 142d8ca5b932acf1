// The page's sound: the game's cues through the shared mixer, one frame's worth of samples after
// every frame, handed to the page's Web Audio output (web/page.js). So the sound keeps in step
// with the picture and falls silent while no frames run, as on the desktop.
//
// The page's worker renders the clips it is asked for: every effect at the start, a theme when
// its cue first comes. Only one group of stages keeps its theme, so the page holds the effects,
// the menus' two themes and one stage's, not all the music.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sound/mixer.h"
#include "platform/sound/sound_bank.h"
#include "platform/sound/sound_events.h"
#include "platform/sound/sound_player.h"

class WebAudio final : public SoundListener {
  public:
    // rate: the page's output rate in frames a second. Asks the page for every effect.
    explicit WebAudio(int rate);
    // The clips come from the page's worker, one by one; a cue of a clip not there yet is silent,
    // but music asked for before its loop came starts when the loop comes. A clip no longer
    // wanted is dropped.
    void setClip(Clip clip, const int16_t* samples, int count);

    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    void muteToggled() override { mixer.setMuted(!mixer.muted()); }

  private:
    void ask(Clip clip);
    // Asks for the music of a cue and lets go of the stage theme it replaces.
    void fetchMusic(const SoundCue& cue);

    SoundBank bank;
    Mixer mixer;
    SoundPlayer player;
    std::vector<int16_t> stereo; // one frame of output, left and right interleaved
    bool musicWanted = false;    // the music cue last played, while no fanfare has stopped it
    SoundCue music{};
    bool asked[ClipCount] = {}; // asked of the page and not let go of since
    bool holdsStage = false;    // stageMusic's theme is asked for
    SoundCue stageMusic{};
};
