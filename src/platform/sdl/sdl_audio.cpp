#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/core/monotonic_clock.h"
#include "platform/sound/frame_sound.h"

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

// How many frames the device is asked for at a time. 10 ms: a whole number of milliseconds,
// which drivers that pace themselves by sleeping (SDL's disk writer among them) keep exactly,
// and small beside the two frames the sound may lag the picture. A sound server's stream must
// hold more, or the server runs dry between two of its requests when the machine is busy (20 ms
// gave a fifth of the dropouts of 10 ms through PulseAudio under load; 30 ms passes 60 ms of
// latency).
struct DriverBuffer {
    const char* driver;
    int frames;
};
constexpr DriverBuffer DriverBuffers[] = {{"pulseaudio", PreferredRate / 50},
                                          {"pipewire", PreferredRate / 50}};
constexpr int DefaultBufferFrames = PreferredRate / 100;

int bufferFrames(const char* driver) {
    for (const DriverBuffer& row : DriverBuffers) {
        if (driver != nullptr && std::strcmp(driver, row.driver) == 0) {
            return row.frames;
        }
    }
    return DefaultBufferFrames;
}

uint64_t steadyMicros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

SDL_AudioDeviceID openDevice(SDL_AudioCallback callback, void* userdata, SDL_AudioSpec& have,
                             std::string& error) {
    SDL_AudioSpec want{};
    want.freq = PreferredRate;
    want.format = AUDIO_S16SYS;
    want.channels = Channels;
    want.samples = static_cast<Uint16>(bufferFrames(SDL_GetCurrentAudioDriver()));
    want.callback = callback;
    want.userdata = userdata;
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
    static void SDLCALL fill(void* self, Uint8* stream, int bytes);
    bool start();
    void report() const;

    AudioSettings settings;
    bool tried = false;
    SDL_AudioDeviceID device = 0;
    int rate = PreferredRate;
    int deviceFrames = 0;
    // Made once the device says how much it asks for at a time, before it starts asking.
    std::unique_ptr<FrameSound> sound;
    bool threadRaised = false; // touched by the device's thread alone
};

SdlAudio::~SdlAudio() {
    if (device == 0) {
        return;
    }
    // Closing the device in mid-sound would break it off with a click: fade out first, and let
    // the device play the fade (a buffer of its own and as much again in a sound server).
    sound->framesStopped();
    for (int waited = 0; waited < 200 && !sound->resting(); waited += 5) {
        SDL_Delay(5);
    }
    SDL_Delay(static_cast<Uint32>(2 * 1000 * deviceFrames / rate));
    SDL_CloseAudioDevice(device); // its thread has stopped once this returns
    const char* wanted = std::getenv("RINGS_REPORT_AUDIO_LATENCY");
    if (wanted != nullptr && std::strcmp(wanted, "1") == 0) {
        report();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On the device's own thread.
void SDLCALL SdlAudio::fill(void* self, Uint8* stream, int bytes) {
    auto* audio = static_cast<SdlAudio*>(self);
    if (!audio->threadRaised) {
        // The sound is mixed here, so a busy machine must keep this thread from its next
        // buffer no more than the frame loop from its frame (SDL's own request, a higher nice
        // level, still yields to every thread that runs in real time).
        audio->threadRaised = true;
        raiseThreadPriority();
    }
    audio->sound->render(reinterpret_cast<int16_t*>(stream),
                         bytes / static_cast<int>(Channels * sizeof(int16_t)), steadyMicros());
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
    device = openDevice(fill, this, have, error);
    if (device == 0) {
        std::fprintf(stderr, "rings: no sound: cannot open an audio device: %s\n", error.c_str());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate = have.freq;
    deviceFrames = have.samples;
    sound = std::make_unique<FrameSound>(rate, deviceFrames, settings.muted, settings.volume);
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

void SdlAudio::framesStopped() {
    if (device != 0) {
        sound->framesStopped();
    }
}

void SdlAudio::soundsOfFrame(uint64_t, const SoundCue* cues, int count) {
    if (device == 0 && (tried || !start())) {
        return;
    }
    sound->afterFrame(cues, count, steadyMicros());
}

void SdlAudio::report() const {
    const SoundFigures f = sound->figures();
    if (f.frames == 0) {
        return;
    }
    std::fprintf(stderr,
                 "rings: audio latency: mean %.1f ms, max %.1f ms over %llu frames "
                 "(%d Hz, device buffer %d frames); underruns %llu (longest wait of the device "
                 "%.1f ms; %llu frames waited on it, at most %.1f ms); cues dropped %llu; "
                 "device start %.1f ms\n",
                 f.meanMilliseconds, f.maxMilliseconds, static_cast<unsigned long long>(f.frames),
                 rate, deviceFrames, static_cast<unsigned long long>(f.lateCalls),
                 f.longestGapMilliseconds, static_cast<unsigned long long>(f.framesOnLateDevice),
                 f.lateDeviceMilliseconds, static_cast<unsigned long long>(f.droppedCues),
                 f.startMilliseconds);
}

} // namespace

std::unique_ptr<SoundListener> openSdlAudio(const AudioSettings& settings) {
    return std::make_unique<SdlAudio>(settings);
}
