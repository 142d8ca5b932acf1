// The proofs of the page's best scores: for each stage, the recording of the run that set its
// best (from the run's first frame to the tally) and the table the run started from, kept in
// the browser beside the best scores as "rings.proof.NN" (NN the stage, 00 to 19).
'use strict';

(function () {
  const KeyPrefix = 'rings.proof.';
  const listeners = [];

  function keyOf(stage) {
    return KeyPrefix + String(stage).padStart(2, '0');
  }

  window.ringsProofs = {
    // { stage, score, frames, recording, table (base64) }, replacing the stage's earlier one.
    keep(proof) {
      try {
        window.localStorage.setItem(keyOf(proof.stage), JSON.stringify(proof));
      } catch (error) {
        console.warn('rings: cannot keep the proof in this browser: ' + error.message);
      }
      listeners.forEach((listener) => listener(proof));
    },
    // The stage's kept proof, or null.
    load(stage) {
      try {
        const text = window.localStorage.getItem(keyOf(stage));
        const proof = text === null ? null : JSON.parse(text);
        return proof && typeof proof.recording === 'string' ? proof : null;
      } catch (error) {
        return null;
      }
    },
    // Told of every proof kept from now on.
    onKept(listener) {
      listeners.push(listener);
    },
  };
})();
