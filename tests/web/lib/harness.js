// Shared by the browser checks: a static server for build/web on 127.0.0.1 and Debian's
// Chromium driven headless through playwright-core.
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const { execFileSync } = require('child_process');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.gz': 'application/gzip',
};

// Serves the folder as any plain static server would; nothing else is reachable. `requests`
// lists each name asked for, its status and the bytes of body sent. With `unpacking`, a .gz
// file goes as its contents with Content-Encoding: gzip, as servers set up for that send it.
function serve(root, { unpacking = false } = {}) {
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      requests.push({ name, status: 404, bytes: 0 });
      response.writeHead(404);
      response.end();
      return;
    }
    requests.push({ name, status: 200, bytes: fs.statSync(file).size });
    const inner = unpacking && file.endsWith('.gz') ? file.slice(0, -3) : file;
    response.writeHead(200, {
      'Content-Type': Types[path.extname(inner)] || 'application/octet-stream',
      ...(inner !== file ? { 'Content-Encoding': 'gzip' } : {}),
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({ url: 'http://127.0.0.1:' + server.address().port + '/', requests,
        close: () => server.close() });
    });
  });
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' }).trim();
    } catch (error) {
      // try the next name
    }
  }
  return null;
}

// The page loads nothing from another host: any such request fails the check that made it.
// `args` adds Chromium switches.
async function openBrowser(args = []) {
  const { chromium } = require('playwright-core');
  const executablePath = findChromium();
  if (!executablePath) {
    throw new Error('no chromium on PATH');
  }
  const root = process.getuid && process.getuid() === 0;
  return chromium.launch({ executablePath, chromiumSandbox: !root, args: ['--mute-audio', ...args] });
}

// `before`, if given, is [function, argument] run in the page before any of its scripts.
async function openPage(browser, url, context, before) {
  const page = await (context || browser).newPage();
  if (before) {
    await page.addInitScript(before[0], before[1]);
  }
  const foreign = [];
  page.on('request', (request) => {
    if (!request.url().startsWith('http://127.0.0.1:') && !request.url().startsWith('data:')) {
      foreign.push(request.url());
    }
  });
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.foreign = foreign;
  page.problems = problems;
  await page.goto(url);
  return page;
}

module.exports = { serve, openBrowser, openPage, findChromium };
