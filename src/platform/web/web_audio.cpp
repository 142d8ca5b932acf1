/*
 * Turns each frame's cues into one block of stereo samples, using clips that arrive from the page
 * at some later time. A clip is requested once and its flag stays set; setClip accepts samples
 * only while that flag holds. The last music cue is remembered, so that it can be played again
 * when one of its clips arrives.
 */
#include "platform/web/web_audio.h"

#include <emscripten.h>

#include "app/constants.h"

// clang-format off
EM_JS(void, webQueueSound, (const int16_t* stereo, int frames), {
    Module.page.queueSound(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2));
});
EM_JS(void, webWantClip, (int clip), {
    Module.page.wantClip(clip);
});
// clang-format on

WebAudio::WebAudio(int rate)
    : mixer(rate), player(bank, mixer),
      stereo(2 * static_cast<size_t>(rate) * FrameMilliseconds / 1000, 0) {
    for (int clip = 0; clip < ClipCount; ++clip) {
        if (!isMusic(static_cast<Clip>(clip))) {
            ask(static_cast<Clip>(clip));
        }
    }
}

void WebAudio::ask(Clip clip) {
    if (!asked[static_cast<int>(clip)]) {
        asked[static_cast<int>(clip)] = true;
        webWantClip(static_cast<int>(clip));
    }
}

void WebAudio::fetchMusic(const SoundCue& cue) {
    Clip bed{};
    Clip lead{};
    int loop = 0;
    if (!musicOf(cue, bed, lead, loop)) {
        return;
    }
    if (cue.event == SoundEvent::PlayMusic) {
        Clip heldBed{};
        Clip heldLead{};
        int heldLoop = 0;
        // Stage cues with the same bed share a theme, so nothing is released. Otherwise the old
        // clips are emptied and their flags cleared, which lets a later cue ask for them again.
        if (holdsStage && musicOf(stageMusic, heldBed, heldLead, heldLoop) && heldBed != bed) {
            mixer.forgetMusic(heldLoop); // before its samples go
            for (Clip clip : {heldBed, heldLead}) {
                bank.setClip(clip, {});
                asked[static_cast<int>(clip)] = false;
            }
        }
        holdsStage = true;
        stageMusic = cue;
    }
    // Menu music comes straight here, so it does not displace the held stage theme.
    ask(bed);
    ask(lead);
}

void WebAudio::setClip(Clip clip, const int16_t* samples, int count) {
    if (!asked[static_cast<int>(clip)]) {
        return; // let go of while the worker rendered it
    }
    bank.setClip(clip, std::vector<int16_t>(samples, samples + count));
    Clip bed{};
    Clip lead{};
    int loop = 0;
    // Either clip replays the cue, so this can run while the other is still absent.
    if (musicWanted && musicOf(music, bed, lead, loop) && (clip == bed || clip == lead)) {
        player.play(music);
    }
}

void WebAudio::soundsOfFrame(uint64_t, const SoundCue* cues, int count) {
    for (int i = 0; i < count; ++i) {
        // Must come before play: a replaced theme then leaves the mixer and the bank before the
        // new one starts.
        fetchMusic(cues[i]);
        player.play(cues[i]);
        const SoundEvent event = cues[i].event;
        if (event == SoundEvent::MenuMusic || event == SoundEvent::PlayMusic) {
            musicWanted = true;
            music = cues[i];
        } else if (event == SoundEvent::StageClear || event == SoundEvent::GameOver) {
            musicWanted = false; // the fanfare stands alone
        }
    }
    // Mixed after all the cues, and also when count is 0, so each call queues a block.
    const int frames = static_cast<int>(stereo.size() / 2);
    mixer.mix(stereo.data(), frames);
    webQueueSound(stereo.data(), frames);
}
