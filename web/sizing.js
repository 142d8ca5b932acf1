// The picture's size and place: the desktop's scaling rule (whole pixels unless that leaves the
// picture much smaller than the largest fit, which is then drawn with nearest-neighbour
// sampling), worked out by the game's own code in device pixels, so that a whole multiple at
// any device pixel ratio is never resampled. Also the Full-screen button and the F key.
'use strict';

window.ringsSizing = (function () {
  // Chromium lays a page out in 1/64 of a CSS pixel: an edge that falls between two of those is
  // drawn blended with the black around it, or a device pixel off. The corner goes on the
  // nearest device pixel that is one of those, and a picture that is not a whole multiple
  // shrinks to a size that is; a whole multiple keeps its size through a scale.
  const LayoutSteps = 64;
  const Search = 16;

  function onStep(devicePixels, ratio) {
    const steps = (devicePixels * LayoutSteps) / ratio;
    return Math.abs(steps - Math.round(steps)) < 1e-6;
  }

  function stepAtMost(value, ratio) {
    for (let v = value; v > value - Search && v > 0; --v) {
      if (onStep(v, ratio)) {
        return v;
      }
    }
    return value;
  }

  function nearestStep(value, ratio, limit) {
    for (let d = 0; d < Search; ++d) {
      for (const v of [value + d, value - d]) {
        if (v >= 0 && v <= limit && onStep(v, ratio)) {
          return v;
        }
      }
    }
    return value;
  }

  // The rule's place [x, y, w, h] in an output of width x height, moved onto layout steps.
  function snapped([x, y, w, h], width, height, pictureWidth, pictureHeight, ratio) {
    const factor = w / pictureWidth;
    if (!(Number.isInteger(factor) && h === pictureHeight * factor)) {
      w = stepAtMost(w, ratio);
      h = stepAtMost(h, ratio);
      x = Math.floor((width - w) / 2);
      y = Math.floor((height - h) / 2);
    }
    return [nearestStep(x, ratio, width - w), nearestStep(y, ratio, height - h), w, h];
  }

  // The game's module places the picture; until it is there the canvas stays hidden.
  function attach(module, canvas, area) {
    const place = module._malloc(16);
    function fit() {
      const ratio = window.devicePixelRatio || 1;
      const box = area.getBoundingClientRect();
      // A hair below the next whole device pixel counts as that pixel.
      const width = Math.floor(box.width * ratio + 1e-3);
      const height = Math.floor(box.height * ratio + 1e-3);
      if (width <= 0 || height <= 0) {
        return;
      }
      module._ringsPlacePicture(canvas.width, canvas.height, width, height, place);
      const [x, y, w, h] = snapped(Array.from(module.HEAP32.subarray(place >> 2, (place >> 2) + 4)),
        width, height, canvas.width, canvas.height, ratio);
      canvas.style.left = x / ratio + 'px';
      canvas.style.top = y / ratio + 'px';
      // The size as a scale of the canvas's own, which is not held to the layout grid.
      canvas.style.width = canvas.width + 'px';
      canvas.style.height = canvas.height + 'px';
      canvas.style.transform = 'scale(' + w / (ratio * canvas.width) + ', ' +
        h / (ratio * canvas.height) + ')';
      canvas.style.visibility = 'visible';
    }
    window.addEventListener('resize', fit);
    document.addEventListener('fullscreenchange', fit);
    // A zoom or a move to another screen changes the ratio, not always the window's size.
    (function watchRatio() {
      const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      query.addEventListener('change', () => {
        fit();
        watchRatio();
      }, { once: true });
    })();
    fit();
    return { fit };
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.fullscreenEnabled) {
      document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    }
  }

  const button = document.getElementById('fullscreen');
  if (button) {
    button.hidden = !document.fullscreenEnabled;
    button.addEventListener('click', () => {
      toggleFullscreen();
      button.blur(); // the keys go on reaching the game, not the button
    });
  }
  window.addEventListener('keydown', (event) => {
    if (event.code === 'KeyF' && !event.repeat && !event.ctrlKey && !event.altKey &&
        !event.metaKey) {
      event.preventDefault();
      toggleFullscreen();
    }
  });

  return { attach, toggleFullscreen };
})();
