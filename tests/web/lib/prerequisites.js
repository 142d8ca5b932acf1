// A browser check that cannot run says why and exits 77 (skipped), except in CI, where anything
// missing is a failure.
'use strict';

const fs = require('fs');
const path = require('path');
const { findChromium } = require('./harness');

function missing(what) {
  if (process.env.CI === 'true') {
    console.error('FAIL: ' + what);
    process.exit(1);
  }
  console.log('SKIP: ' + what);
  process.exit(77);
}

// Each entry: [file that must exist, what to say when it does not]; the browser and its driver
// are always needed.
function need(files) {
  for (const [file, what] of files) {
    if (!file || !fs.existsSync(file)) {
      missing(what + ' (' + file + ')');
    }
  }
  try {
    require.resolve('playwright-core');
  } catch (error) {
    missing('playwright-core is not installed: run npm ci');
  }
  if (!findChromium()) {
    missing('no chromium on PATH: install Debian\'s chromium');
  }
}

function webFiles(webDir) {
  return ['index.html', 'page.css', 'page.js', 'sizing.js', 'touch.js', 'load.js', 'present.js',
    'rings.js', 'rings.wasm.gz', 'rings.data.gz', 'sound-worker.js', 'rings-sound.js',
    'rings-sound.wasm', 'proofs.js', 'board.js', 'watch.js', 'board.css'].map((name) =>
    [path.join(webDir, name), 'the page is not built: run scripts/web.sh']);
}

module.exports = { need, webFiles, missing };
