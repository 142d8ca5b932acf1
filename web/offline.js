// Installs the service worker that keeps the page for later and offline visits
// (web/service-worker.js). A newer build found on an earlier visit takes over as the page
// opens, and the page loads once more from it; one found later waits for the next visit, so
// that a page never mixes two builds' files and a game is never cut short.
'use strict';

(function () {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(window.location.protocol)) {
    return; // opened from the disk, or not a secure context: the page works, online only
  }
  const workers = navigator.serviceWorker;
  let tookOver = false;
  workers.addEventListener('controllerchange', () => {
    if (tookOver) {
      window.location.reload();
    }
  });

  // Decided as the page opens and asked once it has loaded (the browser lets the old build go
  // only when it is idle), from its cache, before a player can have left the title.
  function takeOver(registration) {
    if (!registration || !registration.waiting || !workers.controller) {
      return false;
    }
    const waiting = registration.waiting;
    const ask = () => {
      tookOver = true;
      waiting.postMessage('take over');
    };
    if (document.readyState === 'complete') {
      ask();
    } else {
      window.addEventListener('load', ask);
    }
    return true;
  }

  function register() {
    workers.register('service-worker.js').then((registration) => {
      // Looked for at once rather than when the browser gets round to it; offline it fails.
      registration.update().catch(() => {});
    }, (error) => {
      console.warn('rings: the page will not be kept for offline visits: ' + error.message);
    });
  }

  // Once the game shows its first frame, so that the worker finds the page's files in the
  // browser's cache instead of loading them a second time beside the page.
  function registerLater() {
    if (window.ringsReady) {
      window.ringsReady.then(register, () => {});
    } else {
      register();
    }
  }

  // The registration as it stands, without waiting for the browser's own update check.
  workers.getRegistration().then((registration) => {
    if (!takeOver(registration)) {
      registerLater();
    }
  }, registerLater);
})();
