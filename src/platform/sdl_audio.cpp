#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/constants.h"
#include "platform/mixer.h"
#include "platform/sound_bank.h"
#include "platform/sound_player.h"

namespace {

constexpr int PreferredRate = 48000;
constexpr int FallbackRate = 44100;
constexpr int Channels = 2;
constexpr int DeviceBufferFrames = 512; // about 11 ms at 48 kHz

class SdlAudio final : public SoundListener {
  public:
    SdlAudio(SDL_AudioDeviceID device, int rate, int deviceFrames)
        : device(device), rate(rate), deviceFrames(deviceFrames), mixer(rate), player(bank, mixer),
          frameFrames(rate * static_cast<int>(FrameMilliseconds) / 1000),
          buffer(static_cast<size_t>(2 * frameFrames * Channels)) {}
    ~SdlAudio() override;

    bool load(const AudioSettings& settings, std::string& error);
    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    void muteToggled() override { mixer.setMuted(!mixer.muted()); }

  private:
    void reportLatency() const;

    SDL_AudioDeviceID device;
    int rate;
    int deviceFrames;
    SoundBank bank;
    Mixer mixer;
    SoundPlayer player;
    int frameFrames; // output frames in one game frame
    std::vector<int16_t> buffer;
    // From the frame's end to its sound reaching the speaker: what is queued ahead of it plus
    // the device's own buffer, in output frames.
    uint64_t latencySum = 0;
    int latencyMax = 0;
    uint64_t latencyCount = 0;
};

SdlAudio::~SdlAudio() {
    const char* report = std::getenv("RINGS_REPORT_AUDIO_LATENCY");
    if (report != nullptr && std::strcmp(report, "1") == 0) {
        reportLatency();
    }
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::load(const AudioSettings& settings, std::string& error) {
    mixer.setVolume(settings.volume);
    mixer.setMuted(settings.muted);
    return bank.load(settings.soundDirectory, error);
}

void SdlAudio::soundsOfFrame(uint64_t, const SoundCue* cues, int count) {
    for (int i = 0; i < count; ++i) {
        player.play(cues[i]);
    }
    // Keep a frame and a quarter queued: enough to ride out a late frame, little enough to keep
    // the sound within two frames of the picture. The frames' pace and the device's clock
    // differ a little; topping up to the mark absorbs it.
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device) / (Channels * 2));
    const int wanted = std::clamp(frameFrames * 5 / 4 - queued, 0, 2 * frameFrames);
    latencySum += static_cast<uint64_t>(queued + deviceFrames);
    latencyMax = std::max(latencyMax, queued + deviceFrames);
    ++latencyCount;
    if (wanted == 0) {
        return;
    }
    mixer.mix(buffer.data(), wanted);
    SDL_QueueAudio(device, buffer.data(), static_cast<Uint32>(wanted * Channels * 2));
}

void SdlAudio::reportLatency() const {
    if (latencyCount == 0) {
        return;
    }
    const double perFrame = 1000.0 / rate;
    std::fprintf(stderr,
                 "rings: audio latency: mean %.1f ms, max %.1f ms over %llu frames "
                 "(%d Hz, device buffer %d frames)\n",
                 perFrame * static_cast<double>(latencySum) / static_cast<double>(latencyCount),
                 perFrame * latencyMax, static_cast<unsigned long long>(latencyCount), rate,
                 deviceFrames);
}

SDL_AudioDeviceID openDevice(SDL_AudioSpec& have, std::string& error) {
    SDL_AudioSpec want{};
    want.freq = PreferredRate;
    want.format = AUDIO_S16SYS;
    want.channels = Channels;
    want.samples = DeviceBufferFrames;
    want.callback = nullptr; // fed with SDL_QueueAudio from the frame loop
    SDL_AudioDeviceID device =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device != 0 && have.freq != PreferredRate && have.freq != FallbackRate) {
        // Any other rate is left to SDL to convert to.
        SDL_CloseAudioDevice(device);
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (device == 0) {
        error = SDL_GetError();
    }
    return device;
}

} // namespace

std::unique_ptr<SoundListener> openSdlAudio(const AudioSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "rings: no sound: cannot start SDL audio: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_AudioSpec have{};
    std::string error;
    const SDL_AudioDeviceID device = openDevice(have, error);
    if (device == 0) {
        std::fprintf(stderr, "rings: no sound: cannot open an audio device: %s\n", error.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    auto audio = std::make_unique<SdlAudio>(device, have.freq, have.samples);
    if (!audio->load(settings, error)) {
        // The clips that did load still play.
        std::fprintf(stderr, "rings: some sounds are missing: %s\n", error.c_str());
    }
    SDL_PauseAudioDevice(device, 0);
    return audio;
}
