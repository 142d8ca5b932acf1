// Keeps the whole page in the browser's cache, so that a second visit starts at once and one
// without a network starts at all. scripts/web.sh writes the build's files and a version made
// from their contents into the line of Build below: a new build installs beside the old one, waits
// until no page runs the old one (or the page asks it to take over, web/offline.js), and then
// removes the old cache. Best scores and proofs are in localStorage, which no update touches.
'use strict';
const Build = { version: 'unbuilt', files: [] };

const Scope = new URL(self.registration.scope);
// One page's caches: another build served elsewhere on the same host keeps its own.
const CachePrefix = 'rings ' + Scope.pathname + ' ';
const CacheName = CachePrefix + Build.version;

self.addEventListener('install', (event) => {
  // The first time, the page has just loaded these files from the server: the browser's copies
  // are taken, so that a server that sends no dates is not asked for them twice. An update
  // checks each file with the server, so that it is this build's and not an older one's kept
  // by the browser; one the server says is unchanged comes back as a short "not modified".
  const mode = self.registration.active ? 'no-cache' : 'force-cache';
  event.waitUntil(caches.open(CacheName).then((cache) =>
    cache.addAll(Build.files.map((name) => new Request(name, { cache: mode })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(CachePrefix) && name !== CacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') {
    self.skipWaiting();
  }
});

// The build's own files come from the cache, the page whatever its query; anything else, such
// as a board's answers and pages, always from the network and is never kept.
function buildFile(url) {
  if (url.origin !== Scope.origin || !url.pathname.startsWith(Scope.pathname)) {
    return null;
  }
  const name = url.pathname.slice(Scope.pathname.length) || 'index.html';
  return Build.files.includes(name) ? name : null;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const name = request.method === 'GET' ? buildFile(new URL(request.url)) : null;
  if (name === null) {
    return;
  }
  event.respondWith(caches.open(CacheName)
    .then((cache) => cache.match(name))
    .then((kept) => kept || fetch(request)));
});
