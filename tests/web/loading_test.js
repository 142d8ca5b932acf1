// What the page costs to load and what it unpacks, in headless Chromium: from a static server
// that compresses nothing, the whole folder and everything the page asks for up to its first
// title frame are at most 1.5 MB, and none of its files is missing; the bitmaps the game
// unpacks are byte for byte the native build's, file by file as the package lists them; and a
// server that unpacks the .gz files on the way (Content-Encoding) serves a page that plays too.
//
// Usage: node loading_test.js RUN_DIR WEB_DIR
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { test, before, after } = require('node:test');
const prerequisites = require('./lib/prerequisites');

const runDir = path.resolve(process.argv[2]);
const webDir = path.resolve(process.argv[3]);
const bmpDir = path.join(runDir, 'bmp');
prerequisites.need([[bmpDir, 'the native bitmaps are not drawn: build the game'],
  ...prerequisites.webFiles(webDir)]);

const { serve, openBrowser, openPage } = require('./lib/harness');

const TransferLimit = 1.5e6; // bytes

let browser;
before(async () => {
  browser = await openBrowser();
});
after(async () => {
  if (browser) {
    await browser.close();
  }
});

// Each file of the page's package: its name under bmp/ and its place in the unpacked pack, as
// the package's own list in rings.js gives them.
function packageFiles() {
  const code = fs.readFileSync(path.join(webDir, 'rings.js'), 'utf8');
  const listed = /"files":(\[[^\]]*\])/.exec(code);
  assert.ok(listed, 'rings.js lists its package');
  return JSON.parse(listed[1]).map(({ filename, start, end }) => {
    assert.match(filename, /^\/rings\/bmp\/[^/]+$/);
    return { name: path.basename(filename), start, end };
  });
}

function sha256(bytes) {
  return crypto.createHash('sha256').update(bytes).digest('hex');
}

async function titleShown(server) {
  const context = await browser.newContext();
  const page = await openPage(browser, server.url, context);
  await page.evaluate(() => window.ringsReady);
  await page.waitForFunction(() => window.ringsStatus().frame >= 10, null, { timeout: 20000 });
  assert.strictEqual((await page.evaluate(() => window.ringsStatus())).scene, 'title');
  assert.deepStrictEqual(page.problems, []);
  return { context, page };
}

test('a plain static server sends at most 1.5 MB, and nothing asked for is missing', async () => {
  const folder = fs.readdirSync(webDir)
    .reduce((sum, name) => sum + fs.statSync(path.join(webDir, name)).size, 0);
  assert.ok(folder <= TransferLimit, 'the whole folder is ' + folder + ' bytes');

  const server = await serve(webDir);
  const { context } = await titleShown(server);
  await context.close();
  server.close();
  // The board panel asks whether a board is there; a static folder has none.
  const missing = server.requests.filter((request) => request.status !== 200 &&
    !request.name.startsWith('/api/'));
  assert.deepStrictEqual(missing, [], 'every file the page asks for is there');
  const names = server.requests.map((request) => request.name);
  for (const packed of ['/rings.wasm.gz', '/rings.data.gz']) {
    assert.ok(names.includes(packed), packed + ' is what the page fetches');
  }
  const sent = server.requests.reduce((sum, request) => sum + request.bytes, 0);
  assert.ok(sent <= TransferLimit, 'the page took ' + sent + ' bytes to its first title frame');
});

test('the game unpacks the native bitmaps byte for byte', async () => {
  const files = packageFiles();
  const expected = fs.readdirSync(bmpDir).filter((name) => !name.startsWith('.')).sort();
  assert.deepStrictEqual(files.map((file) => file.name).sort(), expected);

  const server = await serve(webDir);
  const { context, page } = await titleShown(server);
  // The package exactly as the loader hands it to the game, one digest per listed file.
  const digests = await page.evaluate(async (places) => {
    const { getPreloadedPackage } = await window.ringsLoad();
    const pack = getPreloadedPackage();
    const hex = (buffer) => Array.from(new Uint8Array(buffer),
      (byte) => byte.toString(16).padStart(2, '0')).join('');
    return {
      size: pack.byteLength,
      files: await Promise.all(places.map(async ({ start, end }) =>
        hex(await crypto.subtle.digest('SHA-256', pack.slice(start, end))))),
    };
  }, files);
  await context.close();
  server.close();
  assert.strictEqual(digests.size, files[files.length - 1].end, 'nothing after the last file');
  files.forEach((file, i) => {
    assert.strictEqual(digests.files[i], sha256(fs.readFileSync(path.join(bmpDir, file.name))),
      file.name);
  });
});

test('a server that unpacks the .gz files on the way serves a page that plays', async () => {
  const server = await serve(webDir, { unpacking: true });
  const { context } = await titleShown(server);
  await context.close();
  server.close();
});
