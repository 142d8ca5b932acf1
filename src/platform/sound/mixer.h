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

// How one playing of a clip sounds: its place from the left speaker (-1) to the right (+1), its
// speed (1: as written; a little faster sounds a little higher) and its gain.
struct VoiceShape {
    double pan = 0.0;
    double speed = 1.0;
    double gain = 1.0;
};

class Mixer {
  public:
    static constexpr int Voices = 16;
    static constexpr int MusicLoops = 8;
    static constexpr int ClipRate = 48000;
    // The loudest the output gets between its samples as well as on them: -1 dBTP, less a
    // margin for the estimate of the peaks between samples and the rounding to 16 bits.
    static constexpr double Ceiling = 0.8709635899560806; // -1.2 dBFS
    // The limiter sees this far ahead, so the output comes that much later.
    static constexpr int LimiterHold = 32;
    static constexpr int LookAheadFrames = LimiterHold + 3;

    explicit Mixer(int outputRate = ClipRate);

    // Starts an effect; `sound` names it (for its policy), any small number.
    void play(int sound, const ClipView& clip, const VoicePolicy& policy,
              const VoiceShape& shape = {});
    // Plays loop `loop` (0 .. MusicLoops - 1), from where it was last left off: a bed and,
    // over it, a lead of its own length (or none), both counted from the loop's start, so a
    // lead that comes later still falls in step. The loop playing before fades out and keeps
    // its place.
    void playMusic(int loop, const ClipView& bed, const ClipView& lead = {});
    void stopMusic();
    // Lets go of loop `loop`'s clips, for an owner that frees them: the loop is silent and starts
    // from its beginning when it plays again.
    void forgetMusic(int loop);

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
    // The position of a loop in its bed, in clip samples.
    uint32_t musicPosition(int loop) const;

  private:
    struct Voice {
        ClipView clip;
        uint64_t position = 0; // in clip samples, 16 fractional bits
        int sound = -1;
        uint64_t started = 0;
        uint64_t step = 0; // clip samples per output frame, 16 fractional bits
        double left = 1.0;
        double right = 1.0;
    };
    struct Loop {
        ClipView bed;
        ClipView lead;
        uint64_t elapsed = 0; // clip samples since the loop started, 16 fractional bits
        double gain = 0.0;    // fades toward 1 while current, toward 0 otherwise
    };

    int chooseVoice(int sound, const VoicePolicy& policy) const;
    void nextEffects(double& left, double& right);
    double nextMusic();
    // The sum of one output frame in, the limited frame LookAheadFrames earlier out.
    void limit(double& left, double& right);
    double truePeakAt(int newest) const;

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
    // The limiter: the last frames in (a power of two of them), the gain each asked for, and
    // what it was held and released to; the average of the last Hold of those is applied.
    static constexpr int History = 64;
    static constexpr int Hold = LimiterHold;
    double pastLeft[History] = {};
    double pastRight[History] = {};
    double asked[History] = {};
    double held[History] = {};
    double heldSum = Hold;
    double released = 1.0;
    int newest = 0;
};
