// What the page's sound output writes, heard by the browser checks without changing it.
'use strict';

// An init script: window.heardPeak is the largest magnitude the page's output node has written
// to its first channel since it was last set to 0.
function listenToOutput() {
  window.heardPeak = 0;
  const create = AudioContext.prototype.createScriptProcessor;
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    // The page's handler runs first and fills the buffer, then it is measured.
    Object.defineProperty(node, 'onaudioprocess', {
      set(handler) {
        node.addEventListener('audioprocess', (event) => {
          handler(event);
          for (const value of event.outputBuffer.getChannelData(0)) {
            window.heardPeak = Math.max(window.heardPeak, Math.abs(value));
          }
        });
      },
    });
    return node;
  };
}

module.exports = { listenToOutput };
