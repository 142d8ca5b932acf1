// The game's sounds as recipes over the synthesizer: effects and the two music loops, all in
// A minor so that they sit together.
#pragma once

#include "sound/synth.h"

namespace recipes {

// Pitches are in semitones from A4. A ring's sounds go lower the bigger it is.
double ringPitch(int size);

synth::Signal shot();
synth::Signal split(int size);
synth::Signal burst(int size);
synth::Signal vanish(int size);
synth::Signal resist(int size);
synth::Signal sparkHit();
synth::Signal crash();
synth::Signal ready();
synth::Signal go();
synth::Signal stageClear();
synth::Signal gameOver();
synth::Signal comboStep(int step); // 0 .. ComboSteps - 1
synth::Signal cursor();
synth::Signal confirm();
synth::Signal tallyRow(int row); // 0 .. TallySteps - 1
synth::Signal newBest();

// Loops of exactly LoopSamples.
constexpr double Eighth = 0.24; // seconds: 125 beats a minute
constexpr int EighthsPerLoop = 32;
int loopSamples();
synth::Signal menuMusic();
synth::Signal playMusic();

} // namespace recipes
