// What the live page keeps in the browser: the best scores (pref.dat's bytes) and each new
// best's proof, and the check that a proof replays natively to exactly its best.
'use strict';

const assert = require('assert');
const native = require('./native');

const ScoresKey = 'rings.pref.dat';
const ProofPrefix = 'rings.proof.';

function storedScores(page) {
  return page.evaluate((key) => localStorage.getItem(key), ScoresKey);
}

// pref.dat in base64: 20 little-endian numbers, each 0x0A byte stored as 0x0D 0x0A.
function decodeScores(base64) {
  const stored = Buffer.from(base64, 'base64');
  const bytes = [];
  for (let i = 0; i < stored.length && bytes.length < 80; ++i) {
    if (stored[i] === 0x0d && stored[i + 1] === 0x0a) {
      continue;
    }
    bytes.push(stored[i]);
  }
  const logical = Buffer.from(bytes);
  return Array.from({ length: 20 }, (_, s) => logical.readUInt32LE(4 * s));
}

// Every kept proof as [key, proof], in the order of the keys.
async function keptProofs(page) {
  const kept = await page.evaluate((prefix) => Object.keys(localStorage).sort()
    .filter((key) => key.startsWith(prefix)).map((key) => [key, localStorage.getItem(key)]),
  ProofPrefix);
  return kept.map(([key, text]) => [key, JSON.parse(text)]);
}

// The native program replays the proof from the table it names to `best` on `stage`, and the
// recording's last frame is the tally's first.
async function assertProofReplays(rings, bmpDir, proof, stage, best) {
  assert.strictEqual(proof.stage, stage);
  assert.strictEqual(proof.score, best);
  const replayed = await native.runHeadless(rings, bmpDir, proof.recording, [],
    Buffer.from(proof.table, 'base64'));
  assert.strictEqual(replayed.code, 0, replayed.stderr);
  const lines = replayed.trace.trim().split('\n').map((line) => JSON.parse(line));
  assert.strictEqual(lines.length, proof.frames);
  const last = lines[lines.length - 1];
  assert.strictEqual(last.scene, 'result');
  assert.strictEqual(last.stage, stage);
  assert.strictEqual(last.finalValues[5], best);
  assert.ok(lines.slice(0, -1).every((line) => line.scene !== 'result'), 'the first tally frame');
}

module.exports = { storedScores, decodeScores, keptProofs, assertProofReplays };
