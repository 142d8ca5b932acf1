#include "platform/sound/sound_player.h"

#include <algorithm>

namespace {

// Music loops in the mixer.
constexpr int MenuLoop = 0;
constexpr int PlayLoop = 1;

// The shot repeats fast and may only ever replace itself; ring sounds overlap in fours; the
// few big moments may take any lesser voice.
constexpr VoicePolicy ShotVoices{3, 0};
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
    return MomentVoices;
}

void SoundPlayer::play(const SoundCue& cue) {
    if (cue.event == SoundEvent::MenuMusic) {
        mixer.playMusic(MenuLoop, bank.clip(Clip::MenuMusic));
        return;
    }
    if (cue.event == SoundEvent::PlayMusic) {
        mixer.playMusic(PlayLoop, bank.clip(Clip::PlayMusic));
        return;
    }
    if (cue.event == SoundEvent::StageClear || cue.event == SoundEvent::GameOver) {
        mixer.stopMusic(); // the fanfare stands alone
    }
    Clip clip{};
    if (clipForCue(cue, clip)) {
        mixer.play(static_cast<int>(clip), bank.clip(clip), policyOf(clip));
    }
}
