// The native side of the browser checks: headless runs of the real binary in fresh working
// directories holding the bitmaps, and the scripts that the native tests themselves run.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFile } = require('child_process');

function temporaryDirectory(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'rings-web-' + prefix + '-'));
}

function readBase64(file) {
  return fs.existsSync(file) ? fs.readFileSync(file).toString('base64') : null;
}

// `rings --headless --input script --trace trace [--snapshot N:FILE]...` in a directory with
// the bitmaps and no pref.dat (unless given): what the page's replay mode must give back byte
// for byte.
function runHeadless(rings, bmpDir, scriptText, snapshots = [], prefDat = null) {
  const dir = temporaryDirectory('native');
  fs.symlinkSync(bmpDir, path.join(dir, 'bmp'));
  if (prefDat) {
    fs.writeFileSync(path.join(dir, 'pref.dat'), prefDat);
  }
  fs.writeFileSync(path.join(dir, 'script'), scriptText);
  const args = ['--headless', '--input', 'script', '--trace', 'trace'];
  snapshots.forEach((frame, i) => args.push('--snapshot', frame + ':snapshot' + i + '.bmp'));
  return new Promise((resolve) => {
    execFile(rings, args, { cwd: dir, maxBuffer: 1 << 26 }, (error, stdout, stderr) => {
      const trace = path.join(dir, 'trace');
      const result = {
        code: error ? error.code : 0,
        stderr,
        trace: fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8') : null,
        prefDat: readBase64(path.join(dir, 'pref.dat')),
        snapshots: snapshots.map((frame, i) => readBase64(path.join(dir, 'snapshot' + i + '.bmp'))),
      };
      fs.rmSync(dir, { recursive: true, force: true });
      resolve(result);
    });
  });
}

// Every script the whole-run, record-and-replay and snapshot tests run, as the unit tests leave
// them when asked to (RINGS_SCRIPT_DUMP).
function unitTestScripts(unitTests) {
  const dir = temporaryDirectory('dump');
  return new Promise((resolve, reject) => {
    const filter = '*WholeRun*:*RecordReplay*:*SnapshotRun*';
    execFile(unitTests, ['--gtest_filter=' + filter, '--gtest_brief=1'],
      { env: { ...process.env, RINGS_SCRIPT_DUMP: dir }, maxBuffer: 1 << 26 }, (error, stdout) => {
        if (error) {
          reject(new Error('the unit tests that give the scripts failed:\n' + stdout));
          return;
        }
        const scripts = fs.readdirSync(dir).filter((name) => name.endsWith('.txt')).sort()
          .map((name) => ({
            name: 'unit/' + name,
            text: fs.readFileSync(path.join(dir, name), 'utf8'),
            snapshots: null, // chosen from the run's length
          }));
        fs.rmSync(dir, { recursive: true, force: true });
        resolve(scripts);
      });
  });
}

// The script of the real-window record-and-replay check, written out in its shell test.
function shellTestScripts(sourceDir) {
  const file = path.join(sourceDir, 'tests/e2e/record_replay.sh');
  const match = /<<'SCRIPT'\n([\s\S]*?)\nSCRIPT\n/.exec(fs.readFileSync(file, 'utf8'));
  return match ? [{ name: 'e2e/record_replay.sh', text: match[1] + '\n', snapshots: null }] : [];
}

module.exports = { runHeadless, unitTestScripts, shellTestScripts, temporaryDirectory };
