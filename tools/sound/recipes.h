// The game's sounds as recipes over the synthesizer: effects and the two music loops, all in
// A minor so that they sit together.
#pragma once

#include "platform/sound/sound_clips.h"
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

// The music's loops, whole bars of eight eighths at 125 beats a minute. A stage's bed and its
// lead have lengths with no common factor, so together they repeat only after 8 x 13 bars.
constexpr double Eighth = 0.24; // seconds
constexpr int MenuBars = 16;
constexpr int TallyBars = 16;
constexpr int BedBars = 8;
constexpr int LeadBars = 13;
int loopSamples(int bars);
synth::Signal menuMusic();
synth::Signal tallyMusic();
synth::Signal stageBed(int group);  // 0 .. StageGroups - 1
synth::Signal stageLead(int group); // 0 .. StageGroups - 1

} // namespace recipes
