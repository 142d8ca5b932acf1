// Loudness as a listener hears it (ITU-R BS.1770): K-weighted mean square over 400 ms blocks,
// in LUFS. The clips are levelled by it rather than by their peaks, since a short bright click
// and a long low rumble of the same peak sound nothing alike. Only + - * / and the synthesizer's
// own logarithm, so every build writes the same bytes.
#pragma once

#include "sound/synth.h"

namespace loudness {

// The K-weighting filter (a high shelf and a high-pass, at 48 kHz) applied to a copy; a loop's
// filters start as they stand after a first time round.
synth::Signal kWeighted(const synth::Signal& signal, bool loop);

// Integrated loudness of a mono signal: 400 ms blocks every 100 ms, gated at -70 LUFS and then
// 10 LU under the mean of what passed. A loop wraps round. Signals shorter than a block are
// measured as one block with silence after them. -70 for silence.
double integrated(const synth::Signal& signal, bool loop);
// The loudest 400 ms block, every 10 ms (a short sound padded with silence): what one hears of
// an effect.
double momentaryMax(const synth::Signal& signal);

// The gain in dB that takes `from` LUFS to `to`.
double gainDb(double from, double to);

} // namespace loudness
