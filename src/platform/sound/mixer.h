// The mixer: effects on a fixed set of voices plus one music loop, mixed to signed 16-bit stereo
// at the output's rate. It knows nothing of SDL or threads: the desktop player and the browser
// both call mix() from their own loops. Nothing is allocated after construction.
#pragma once

#include <cstdint>

// Samples owned elsewhere (the sound bank): mono, signed 16-bit, at ClipRate.
struct ClipView {
    const int16_t* samples = nullptr;
    uint32_t length = 0;
};

// How a sound shares the voices: at most maxVoices of it sound at once (a new one then takes
// the place of its own oldest), and when every voice is busy it may take the oldest voice of
// a sound of lower priority, never of one at its own priority or above.
struct VoicePolicy {
    int maxVoices = 1;
    int priority = 0;
};

class Mixer {
  public:
    static constexpr int Voices = 16;
    static constexpr int MusicLoops = 4;
    static constexpr int ClipRate = 48000;
    // The loudest the output gets: -1 dBFS.
    static constexpr double Ceiling = 0.8912509381337456;

    explicit Mixer(int outputRate = ClipRate);

    // Starts an effect; `sound` names it (for its policy), any small number.
    void play(int sound, const ClipView& clip, const VoicePolicy& policy);
    // Plays loop `loop` (0 .. MusicLoops - 1), from where it was last left off. The loop
    // playing before fades out and keeps its place.
    void playMusic(int loop, const ClipView& clip);
    void stopMusic();

    // 0 .. 100; the gain follows the square of it, as loudness is heard.
    void setVolume(int percent);
    void setMuted(bool muted);
    bool muted() const { return isMuted; }

    // Writes `frames` stereo frames (left, right interleaved).
    void mix(int16_t* stereo, int frames);

    // What is playing, for tests: the sound on voice i (-1 when free) and when it started.
    int voiceSound(int voice) const { return voices[voice].sound; }
    uint64_t voiceStart(int voice) const { return voices[voice].started; }
    int playingCount(int sound) const;
    // The position of a loop in its clip, in clip samples.
    uint32_t musicPosition(int loop) const;

  private:
    struct Voice {
        ClipView clip;
        uint64_t position = 0; // in clip samples, 16 fractional bits
        int sound = -1;
        uint64_t started = 0;
    };
    struct Loop {
        ClipView clip;
        uint64_t position = 0;
        double gain = 0.0; // fades toward 1 while current, toward 0 otherwise
    };

    int chooseVoice(int sound, const VoicePolicy& policy) const;
    double nextEffects();
    double nextMusic();
    double limit(double sample);

    uint64_t step;      // clip samples per output frame, 16 fractional bits
    double fadeStep;    // per output frame: about 20 ms from silent to full
    double gainStep;    // per output frame: about 20 ms
    double releaseStep; // the limiter's recovery per output frame
    Voice voices[Voices];
    int priorities[Voices] = {};
    uint64_t playCount = 0;
    Loop loops[MusicLoops];
    int currentLoop = -1;
    int volume = 100;
    bool isMuted = false;
    double gain = -1.0; // set straight to the target by the first mix
    double limiterGain = 1.0;
};
