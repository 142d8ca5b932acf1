// Renders the game's clips in a worker of its own, one message per clip, then {done: true}.
'use strict';

importScripts('rings-sound.js');

createRingsSound().then((synth) => {
  const count = synth._ringsClipCount();
  for (let clip = 0; clip < count; ++clip) {
    const length = synth._ringsRenderClip(clip);
    const start = synth._ringsClipSamples() >> 1;
    const samples = synth.HEAP16.slice(start, start + length);
    postMessage({ clip, samples }, [samples.buffer]);
  }
  postMessage({ done: true });
});
