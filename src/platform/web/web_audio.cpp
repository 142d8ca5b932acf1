#include "platform/web/web_audio.h"

#include <emscripten.h>

#include "app/constants.h"

// clang-format off
EM_JS(void, webQueueSound, (const int16_t* stereo, int frames), {
    Module.page.queueSound(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2));
});
// clang-format on

WebAudio::WebAudio(int rate)
    : mixer(rate), player(bank, mixer),
      stereo(2 * static_cast<size_t>(rate) * FrameMilliseconds / 1000, 0) {}

void WebAudio::setClip(Clip clip, const int16_t* samples, int count) {
    bank.setClip(clip, std::vector<int16_t>(samples, samples + count));
    const Clip wanted = music.event == SoundEvent::MenuMusic ? Clip::MenuMusic : Clip::PlayMusic;
    if (musicWanted && clip == wanted) {
        player.play(music);
    }
}

void WebAudio::soundsOfFrame(uint64_t, const SoundCue* cues, int count) {
    for (int i = 0; i < count; ++i) {
        player.play(cues[i]);
        const SoundEvent event = cues[i].event;
        if (event == SoundEvent::MenuMusic || event == SoundEvent::PlayMusic) {
            musicWanted = true;
            music = cues[i];
        } else if (event == SoundEvent::StageClear || event == SoundEvent::GameOver) {
            musicWanted = false; // the fanfare stands alone
        }
    }
    const int frames = static_cast<int>(stereo.size() / 2);
    mixer.mix(stereo.data(), frames);
    webQueueSound(stereo.data(), frames);
}
