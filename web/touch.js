// Touch controls, drawn by the page beside or over the picture and never into it: a pad of
// eight directions under the left thumb, Fire under the right (held while touched), Pause and
// Back. What they hold is sampled together with the keys, and Pause and Back send what P and
// Escape send, so a run played by touch records and replays as one played with keys. While
// the controls are shown the page neither scrolls, zooms nor selects text.
'use strict';

window.ringsTouch = (function () {
  const Left = 0;
  const Right = 1;
  const Up = 2;
  const Down = 3;
  const Fire = 4;
  const DeadZone = 0.25; // of the pad's radius: a thumb resting in its middle steers nowhere
  // Sectors of 45 degrees, from the right turning clockwise, as the page's y grows downwards.
  const Sectors = [[Right], [Right, Down], [Down], [Left, Down], [Left], [Left, Up], [Up],
    [Right, Up]];

  const pad = document.getElementById('pad');
  const knob = document.getElementById('knob');
  const owners = new Map(); // touch identifier -> { control, buttons }
  let hooks = { message() {}, fireReleased() {} };

  function show() {
    document.body.classList.add('touch');
  }

  function padButtons(touch) {
    const box = pad.getBoundingClientRect();
    const radius = box.width / 2;
    const dx = touch.clientX - (box.left + radius);
    const dy = touch.clientY - (box.top + radius);
    const reach = Math.hypot(dx, dy) / radius;
    // The knob follows the thumb, at most half the pad's radius from the middle.
    const follow = 0.5 * Math.min(1, 1 / Math.max(reach, 1e-9));
    knob.style.transform = 'translate(' + dx * follow + 'px, ' + dy * follow + 'px)';
    if (reach < DeadZone) {
      return [];
    }
    const sector = (Math.round(Math.atan2(dy, dx) / (Math.PI / 4)) + 8) % 8;
    return Sectors[sector];
  }

  function controlAt(touch) {
    const element = document.elementFromPoint(touch.clientX, touch.clientY);
    const control = element && element.closest('[data-control]');
    return control ? control.dataset.control : null;
  }

  function refresh() {
    const active = new Set([...owners.values()].map((owner) => owner.control));
    for (const element of document.querySelectorAll('[data-control]')) {
      element.classList.toggle('held', active.has(element.dataset.control));
    }
    if (!active.has('pad')) {
      knob.style.transform = '';
    }
  }

  function started(event) {
    show();
    let ours = false;
    for (const touch of event.changedTouches) {
      const control = controlAt(touch);
      if (control === null) {
        continue;
      }
      ours = true;
      owners.set(touch.identifier, { control, buttons: control === 'pad' ? padButtons(touch) : [] });
      if (control === 'pause') {
        hooks.message('pause');
      }
    }
    if (ours || event.target.closest('#stage')) {
      event.preventDefault(); // no scrolling, zoom, selection or mouse events from it
    }
    refresh();
  }

  function moved(event) {
    for (const touch of event.changedTouches) {
      const owner = owners.get(touch.identifier);
      if (owner && owner.control === 'pad') {
        owner.buttons = padButtons(touch);
      }
    }
    event.preventDefault();
  }

  function ended(event) {
    for (const touch of event.changedTouches) {
      const owner = owners.get(touch.identifier);
      owners.delete(touch.identifier);
      if (!owner || event.type === 'touchcancel') {
        continue;
      }
      if (owner.control === 'back') {
        hooks.message('back'); // as Escape, on the release
      } else if (owner.control === 'fire') {
        hooks.fireReleased();
      }
    }
    refresh();
  }

  // What the fingers hold now, by button.
  function held() {
    const down = [false, false, false, false, false];
    for (const owner of owners.values()) {
      for (const button of owner.buttons) {
        down[button] = true;
      }
      down[Fire] = down[Fire] || owner.control === 'fire';
    }
    return down;
  }

  // hooks.message('pause' | 'back') and hooks.fireReleased() reach the page's game. Until the
  // page attaches (it does not when a run is watched) no control shows and no touch is taken.
  function attach(pageHooks) {
    hooks = pageHooks;
    if (navigator.maxTouchPoints > 0) {
      show();
    }
    const options = { passive: false };
    document.addEventListener('touchstart', started, options);
    document.addEventListener('touchmove', moved, options);
    document.addEventListener('touchend', ended, options);
    document.addEventListener('touchcancel', ended, options);
    window.addEventListener('blur', () => {
      owners.clear(); // touches lifted elsewhere never come back here
      refresh();
    });
    return { held };
  }

  return { attach };
})();
