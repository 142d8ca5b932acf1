/*
 * Maps each cue to a music loop or to an effect with its voices, pan and small variation, and
 * passes the result to the mixer. SoundPlayer::play() tries musicOf() first and returns on a
 * match; other cues go through clipForCue(), shapeOf() and policyOf(). Those helpers keep no
 * state: the count of playings lives in the player, so the same cues in the same order ask the
 * mixer for the same sounds.
 */
#include "platform/sound/sound_player.h"

#include <algorithm>

#include "app/constants.h"

namespace {

// Music loops in the mixer: each theme keeps its own place.
constexpr int MenuLoop = 0;
constexpr int TallyLoop = 1;
constexpr int FirstStageLoop = 2;
constexpr int StagesAGroup = 5;

// The shot repeats fast and may only ever replace itself; ring sounds overlap in fours; the
// few big moments may take any lesser voice.
constexpr VoicePolicy ShotVoices{3, 0};
// The limit counts per clip, since play() hands the clip's index to the mixer as the sound: split1
// and split2 may each hold four voices.
constexpr VoicePolicy RingVoices{4, 1};
constexpr VoicePolicy MenuVoices{2, 1};
constexpr VoicePolicy ChainVoices{2, 2};
constexpr VoicePolicy MomentVoices{1, 3};

Clip offset(Clip first, int step, int steps) {
    return static_cast<Clip>(static_cast<int>(first) + std::clamp(step, 0, steps - 1));
}

} // namespace

bool clipForCue(const SoundCue& cue, Clip& clip) {
    switch (cue.event) {
    case SoundEvent::Shot:
        clip = Clip::Shot;
        return true;
    case SoundEvent::Split:
        clip = clipOfSize(Clip::Split1, cue.detail);
        return true;
    case SoundEvent::Burst:
        clip = clipOfSize(Clip::Burst1, cue.detail);
        return true;
    case SoundEvent::Vanish:
        clip = clipOfSize(Clip::Vanish1, cue.detail);
        return true;
    case SoundEvent::Resist:
        clip = clipOfSize(Clip::Resist1, cue.detail);
        return true;
    case SoundEvent::SparkHit:
        clip = Clip::SparkHit;
        return true;
    case SoundEvent::Crash:
        clip = Clip::Crash;
        return true;
    case SoundEvent::Ready:
        clip = Clip::Ready;
        return true;
    case SoundEvent::Go:
        clip = Clip::Go;
        return true;
    case SoundEvent::StageClear:
        clip = Clip::StageClear;
        return true;
    case SoundEvent::GameOver:
        clip = Clip::GameOver;
        return true;
    case SoundEvent::Combo:
        // A chain of 30 gives step 2, so Combo3; from 80 up the clamp holds it at Combo8.
        clip = offset(Clip::Combo1, cue.detail / 10 - 1, ComboSteps); // combo 10 is the first
        return true;
    case SoundEvent::Cursor:
        clip = Clip::Cursor;
        return true;
    case SoundEvent::Confirm:
        clip = Clip::Confirm;
        return true;
    case SoundEvent::TallyRow:
        clip = offset(Clip::Tally1, cue.detail - 1, TallySteps);
        return true;
    case SoundEvent::NewBest:
        clip = Clip::NewBest;
        return true;
    case SoundEvent::MenuMusic:
    case SoundEvent::PlayMusic:
        return false;
    }
    return false;
}

bool musicOf(const SoundCue& cue, Clip& bed, Clip& lead, int& loop) {
    if (cue.event == SoundEvent::MenuMusic) {
        const bool tally = cue.detail == TallyMusicDetail;
        bed = tally ? Clip::TallyMusic : Clip::MenuMusic;
        // Equal clips mean no lead: play() then passes an empty view, so the bed is not laid over
        // itself.
        lead = bed;
        loop = tally ? TallyLoop : MenuLoop;
        return true;
    }
    if (cue.event == SoundEvent::PlayMusic) {
        // Stage 7 gives group 1: StageBed2 with StageLead2 on loop 3. Stage 19 gives group 3 and
        // loop 5, still below Mixer::MusicLoops.
        const int group = std::clamp(cue.detail / StagesAGroup, 0, StageGroups - 1);
        bed = offset(Clip::StageBed1, group, StageGroups);
        lead = offset(Clip::StageLead1, group, StageGroups);
        loop = FirstStageLoop + group;
        return true;
    }
    return false;
}

namespace {

// Half way to either speaker at the screen's edges: the field stays wide, nothing leaves a
// speaker silent.
constexpr double PanWidth = 0.5;
// In turn: speeds within about a quarter of a semitone, gains within 1.2 dB.
constexpr VoiceShape Variations[] = {
    {0.0, 1.0, 1.0},     {0.0, 1.012, 0.912}, {0.0, 0.988, 0.955},
    {0.0, 1.006, 0.871}, {0.0, 0.994, 0.977},
};
constexpr uint32_t VariationCount = sizeof(Variations) / sizeof(Variations[0]);

bool varies(Clip clip) {
    // The range spans the split, burst, vanish and resist clips, so these must stay together in
    // Clip.
    return clip == Clip::Shot || clip == Clip::SparkHit ||
           (clip >= Clip::Split1 && clip <= Clip::Resist5);
}

} // namespace

VoiceShape shapeOf(const SoundCue& cue, Clip clip, uint32_t playing) {
    VoiceShape shape = varies(clip) ? Variations[playing % VariationCount] : VoiceShape{};
    if (cue.x != NoPlace) {
        constexpr double Half = ScreenWidth / 2.0;
        // Clamped before scaling, so a cue past an edge stays half way over: x = 0 gives -0.5, the
        // middle 0 and x = ScreenWidth 0.5.
        shape.pan = std::clamp((cue.x - Half) / Half, -1.0, 1.0) * PanWidth;
    }
    return shape;
}

VoicePolicy policyOf(Clip clip) {
    if (clip == Clip::Shot) {
        return ShotVoices;
    }
    if (clip >= Clip::Split1 && clip <= Clip::Resist5) {
        return RingVoices;
    }
    if (clip == Clip::Cursor || clip == Clip::Confirm) {
        return MenuVoices;
    }
    if ((clip >= Clip::Combo1 && clip <= Clip::Combo8) ||
        (clip >= Clip::Tally1 && clip <= Clip::Tally6)) {
        return ChainVoices;
    }
    // What is left of the effects is the spark hit, crash, ready, go, stage clear, game over and
    // new best: one voice for each, at the highest priority. Music clips never get here from
    // play().
    return MomentVoices;
}

void SoundPlayer::play(const SoundCue& cue) {
    Clip bed{};
    Clip lead{};
    int loop = 0;
    if (musicOf(cue, bed, lead, loop)) {
        mixer.playMusic(loop, bank.clip(bed), lead == bed ? ClipView{} : bank.clip(lead));
        return;
    }
    if (cue.event == SoundEvent::StageClear || cue.event == SoundEvent::GameOver) {
        mixer.stopMusic(); // the fanfare stands alone
    }
    Clip clip{};
    if (clipForCue(cue, clip)) {
        // The count is read before it goes up, so a varied clip's first playing takes entry 0, the
        // unchanged one, and its sixth takes that entry again.
        const VoiceShape shape = shapeOf(cue, clip, playings[static_cast<int>(clip)]++);
        mixer.play(static_cast<int>(clip), bank.clip(clip), policyOf(clip), shape);
    }
}
