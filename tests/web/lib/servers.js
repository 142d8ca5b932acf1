// Servers the browser checks start as child processes on 127.0.0.1 and stop again: a real
// score board serving the page (rings-board serve --web), and the README's static server
// (python3 -m http.server). Each is up once it answers, and `stop()` ends it and waits.
'use strict';

const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const free = probe.address().port;
      probe.close(() => resolve(free));
    });
  });
}

// Polls `probe` (a path under the server's address) until it answers, or fails with the log.
async function started(child, url, probe, log) {
  for (let i = 0; i < 200; ++i) {
    if (child.exitCode !== null) {
      break;
    }
    try {
      if ((await fetch(url + probe)).ok) {
        return;
      }
    } catch (error) {
      // not up yet
    }
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  child.kill('SIGKILL');
  throw new Error('the server did not come up: ' + log());
}

async function startChild(program, args, options, probe) {
  const port = await freePort();
  const child = spawn(program, args(port), { ...options, stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  child.stderr.on('data', (data) => { log += data; });
  const url = 'http://127.0.0.1:' + port + '/';
  await started(child, url, probe, () => log);
  const stop = () => new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) {
      resolve();
      return;
    }
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
  return { url, child, log: () => log, stop };
}

// The board refuses to run as root: then it runs as nobody, in a directory nobody may write.
function boardUser() {
  if (process.getuid() !== 0) {
    return {};
  }
  const uid = Number(execFileSync('id', ['-u', 'nobody'], { encoding: 'utf8' }));
  const gid = Number(execFileSync('id', ['-g', 'nobody'], { encoding: 'utf8' }));
  return { uid, gid };
}

// A board over a fresh SQLite file that serves webDir beside its API.
async function startBoard(boardProgram, webDir) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rings-web-board-'));
  const user = boardUser();
  if (user.uid !== undefined) {
    fs.chownSync(dir, user.uid, user.gid);
  }
  const board = await startChild(boardProgram, (port) => ['serve', '--db',
    path.join(dir, 'board.sqlite'), '--listen', '127.0.0.1:' + port, '--web', webDir,
    '--workers', '1', '--submit-limit', '0'],
  { ...user, env: { PATH: '/usr/bin:/bin', TMPDIR: dir } }, 'healthz');
  const stop = board.stop;
  board.dir = dir;
  board.stop = async () => {
    await stop();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return board;
}

// The README's static server over webDir.
function startStatic(webDir) {
  return startChild('python3', (port) => ['-m', 'http.server', '-b', '127.0.0.1', '-d', webDir,
    String(port)], {}, 'index.html');
}

module.exports = { startBoard, startStatic };
