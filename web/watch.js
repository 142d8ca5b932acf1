// index.html?watch=RUN_ID (a board sends /watch/RUN_ID here): the run's recording, fetched from
// the board, played in the canvas in real time with its sound; Space or P pauses, 4 runs it four
// times as fast, R plays it again. The keys do not steer, and nothing of the page's own best
// scores or proofs is read or changed. The player, the stage and the verified score are shown
// above the canvas, as text.
'use strict';

(function () {
  const run = new URLSearchParams(window.location.search).get('watch');
  const bar = document.getElementById('watching');
  if (run === null || !bar) {
    return;
  }

  function element(tag, properties) {
    return Object.assign(document.createElement(tag), properties || {});
  }

  const title = element('span', { id: 'watchTitle', textContent: 'Run ' + run });
  const pause = element('button', { id: 'watchPause', type: 'button', textContent: 'Pause' });
  const faster = element('button', { id: 'watchFaster', type: 'button', textContent: '×4' });
  const again = element('button', { id: 'watchRestart', type: 'button', textContent: 'Restart' });
  const board = element('a', { href: '/board', textContent: 'the board' });
  bar.replaceChildren(title, ' ', pause, ' ', faster, ' ', again, ' · ', board);
  bar.hidden = false;

  let driver = null;
  let recording = null;
  let paused = false;
  let speed = 1;

  function setPaused(now) {
    paused = now;
    pause.textContent = paused ? 'Play' : 'Pause';
    bar.dataset.paused = paused ? 'yes' : 'no';
    driver.pause(paused);
  }

  function setSpeed(now) {
    speed = now;
    faster.textContent = speed === 1 ? '×4' : '×1';
    bar.dataset.speed = String(speed);
    driver.setSpeed(speed);
  }

  function restart() {
    setPaused(false);
    driver.restart(recording);
  }

  pause.addEventListener('click', () => setPaused(!paused));
  faster.addEventListener('click', () => setSpeed(speed === 1 ? 4 : 1));
  again.addEventListener('click', restart);
  window.addEventListener('keydown', (event) => {
    if (!driver || event.repeat) {
      return;
    }
    const key = event.key.toLowerCase();
    if (key === ' ' || key === 'p') {
      setPaused(!paused);
    } else if (key === '4') {
      setSpeed(speed === 1 ? 4 : 1);
    } else if (key === 'r') {
      restart();
    }
  });

  async function fetchRun() {
    const id = encodeURIComponent(run);
    const [details, text] = await Promise.all([
      fetch('api/runs/' + id, { cache: 'no-store' }),
      fetch('api/runs/' + id + '/recording', { cache: 'no-store' }),
    ]);
    if (!details.ok || !text.ok) {
      throw new Error('the board has no run ' + run);
    }
    return [await details.json(), await text.text()];
  }

  window.ringsWatch = {
    // Called by the page once the game is loaded, with what plays the recording.
    begin(playing) {
      driver = playing;
      fetchRun().then(([details, text]) => {
        const name = details.player && typeof details.player.name === 'string'
          ? details.player.name : '?';
        const score = details.state === 'verified' ? String(details.score) : details.state;
        title.textContent = name + ' · stage ' + (Number(details.stage) + 1) + ' · ' + score;
        bar.dataset.run = String(details.run);
        recording = text;
        driver.start(recording);
      }, (error) => {
        title.textContent = 'This run cannot be watched: ' + error.message;
      });
    },
  };
})();
