#include "platform/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/frame_sound.h"

namespace {

constexpr int PreferredRate = 48000;
constexpr int FallbackRate = 44100;
constexpr int Channels = 2;

// Drivers that play straight to a sound card; on a machine without one they would only fail,
// and their libraries say so on stderr in lines of their own.
constexpr const char* CardDrivers[] = {"alsa", "sndio", "dsp", "oss"};
// Drivers that make no sound at all; only ever used when asked for by name.
constexpr const char* SilentDrivers[] = {"disk", "dummy"};

template <size_t N> bool named(const char* driver, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (std::strcmp(driver, name) == 0) {
            return true;
        }
    }
    return false;
}

// The drivers SDL may try, unless the user chose with SDL_AUDIODRIVER.
void chooseAudioDrivers() {
    const char* requested = std::getenv("SDL_AUDIODRIVER");
    if (requested != nullptr && *requested != '\0') {
        return;
    }
    const bool hasCards = std::filesystem::exists("/dev/snd");
    std::string list;
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* driver = SDL_GetAudioDriver(i);
        if (driver == nullptr || named(driver, SilentDrivers) ||
            (!hasCards && named(driver, CardDrivers))) {
            continue;
        }
        list += list.empty() ? "" : ",";
        list += driver;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, list.empty() ? "none" : list.c_str());
}

SDL_AudioDeviceID openDevice(SDL_AudioSpec& have, std::string& error) {
    SDL_AudioSpec want{};
    want.freq = PreferredRate;
    want.format = AUDIO_S16SYS;
    want.channels = Channels;
    // 10 ms: a whole number of milliseconds, which drivers that pace themselves by sleeping
    // (SDL's disk writer among them) keep exactly.
    want.samples = PreferredRate / 100;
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

// The device is opened with the first frame, once the window is up: a run that never shows
// a frame touches no audio at all.
class SdlAudio final : public SoundListener {
  public:
    explicit SdlAudio(AudioSettings settings) : settings(std::move(settings)) {}
    ~SdlAudio() override;

    void soundsOfFrame(uint64_t frame, const SoundCue* cues, int count) override;
    void muteToggled() override;
    void framesStopped() override;

  private:
    bool start();
    void reportLatency() const;

    AudioSettings settings;
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    int rate = PreferredRate;
    int deviceFrames = 0;
    std::unique_ptr<FrameSound> sound;
    // From the frame's end to its sound reaching the speaker: what is queued ahead of it plus
    // the device's own buffer, in output frames.
    uint64_t latencySum = 0;
    int latencyMax = 0;
    uint64_t latencyCount = 0;
};

SdlAudio::~SdlAudio() {
    if (device == 0) {
        return;
    }
    const char* report = std::getenv("RINGS_REPORT_AUDIO_LATENCY");
    if (report != nullptr && std::strcmp(report, "1") == 0) {
        reportLatency();
    }
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::start() {
    tried = true;
    chooseAudioDrivers();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        const char* chosen = std::getenv("SDL_AUDIODRIVER");
        if (chosen != nullptr && *chosen != '\0') {
            std::fprintf(stderr, "rings: no sound: SDL_AUDIODRIVER=%s: %s\n", chosen,
                         SDL_GetError());
        } else {
            std::fprintf(stderr, "rings: no sound: no sound server or sound card answers\n");
        }
        return false;
    }
    SDL_AudioSpec have{};
    std::string error;
    device = openDevice(have, error);
    if (device == 0) {
        std::fprintf(stderr, "rings: no sound: cannot open an audio device: %s\n", error.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate = have.freq;
    deviceFrames = have.samples;
    sound = std::make_unique<FrameSound>(rate, settings.muted, settings.volume);
    // No sounds anywhere is one line; a damaged or incomplete set is one line naming its first
    // bad file, and the clips that did load still play.
    if (settings.soundDirectory.empty()) {
        std::fprintf(stderr, "rings: no sounds in %s; playing without sound\n",
                     settings.placesLooked.c_str());
    } else if (!sound->clips().load(settings.soundDirectory, error)) {
        std::fprintf(stderr, "rings: some sounds are missing: %s\n", error.c_str());
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void SdlAudio::muteToggled() {
    settings.muted = !settings.muted;
    if (sound != nullptr) {
        sound->toggleMute();
    }
}

// What is still queued would break off in mid-sound; a short fade takes its place. The music
// then resumes a little past where it was heard, by at most what was queued (under 40 ms).
void SdlAudio::framesStopped() {
    if (device == 0) {
        return;
    }
    SDL_ClearQueuedAudio(device);
    const int faded = sound->fadeOut();
    SDL_QueueAudio(device, sound->samples(), static_cast<Uint32>(faded * Channels * 2));
}

void SdlAudio::soundsOfFrame(uint64_t, const SoundCue* cues, int count) {
    if (device == 0 && (tried || !start())) {
        return;
    }
    const int queued = static_cast<int>(SDL_GetQueuedAudioSize(device) / (Channels * 2));
    latencySum += static_cast<uint64_t>(queued + deviceFrames);
    latencyMax = std::max(latencyMax, queued + deviceFrames);
    ++latencyCount;
    const int mixed = sound->afterFrame(cues, count, queued);
    if (mixed > 0) {
        SDL_QueueAudio(device, sound->samples(), static_cast<Uint32>(mixed * Channels * 2));
    }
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

} // namespace

std::unique_ptr<SoundListener> openSdlAudio(const AudioSettings& settings) {
    return std::make_unique<SdlAudio>(settings);
}
