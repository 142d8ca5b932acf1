// Renders the clips the page asks for, one message {clip} each, answered by {clip, samples} in
// the order asked.
'use strict';

importScripts('rings-sound.js');

const synthesizer = createRingsSound();

onmessage = (message) => {
  synthesizer.then((synth) => {
    const { clip } = message.data;
    const length = synth._ringsRenderClip(clip);
    const start = synth._ringsClipSamples() >> 1;
    const samples = synth.HEAP16.slice(start, start + length);
    postMessage({ clip, samples }, [samples.buffer]);
  });
};
