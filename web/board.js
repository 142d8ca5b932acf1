// The page's side of a score board. Only when the page is served by a board (its /api/
// answers): below the canvas, after a new best, "Send to the board" with a name field (kept),
// then the run's state from pending to verified or rejected, its rank and a link to the board.
// The player's id and token are kept in the browser; nothing of this is drawn into the game.
'use strict';

(function () {
  const PlayerKey = 'rings.board.player'; // { id, token, name }
  const NameKey = 'rings.board.name';
  const PollMilliseconds = 500;
  const panel = document.getElementById('board');
  if (!panel || new URLSearchParams(window.location.search).has('watch')) {
    return;
  }

  function stored(key) {
    try {
      return window.localStorage.getItem(key);
    } catch (error) {
      return null;
    }
  }

  function store(key, value) {
    try {
      window.localStorage.setItem(key, value);
    } catch (error) {
      console.warn('rings: cannot keep the board details in this browser: ' + error.message);
    }
  }

  function knownPlayer() {
    try {
      const player = JSON.parse(stored(PlayerKey));
      return player && Number.isInteger(player.id) && typeof player.token === 'string'
        ? player : null;
    } catch (error) {
      return null;
    }
  }

  // A board answers with JSON of its own shape; a static server has no /api/ at all.
  async function servedByBoard() {
    try {
      const answer = await fetch('api/stages/0/board?limit=1', { cache: 'no-store' });
      const body = answer.ok ? await answer.json() : null;
      return body !== null && Array.isArray(body.entries);
    } catch (error) {
      return false;
    }
  }

  function element(tag, properties, children) {
    const node = document.createElement(tag);
    Object.assign(node, properties || {});
    (children || []).forEach((child) => node.append(child));
    return node;
  }

  const state = element('span', { id: 'boardState' });
  const nameField = element('input', { id: 'boardName', type: 'text', maxLength: 16,
    placeholder: 'your name', autocomplete: 'nickname', value: stored(NameKey) || '' });
  const sendButton = element('button', { id: 'boardSend', type: 'button',
    textContent: 'Send to the board' });
  const link = element('a', { id: 'boardLink', href: '/board', textContent: 'the board' });
  let proof = null;

  function say(text) {
    state.textContent = text; // text, never markup: a name is shown as it was typed
  }

  function offer(kept) {
    proof = kept;
    sendButton.hidden = false;
    sendButton.disabled = false;
    nameField.hidden = knownPlayer() !== null;
    say('New best on stage ' + (kept.stage + 1) + ': ' + kept.score + '.');
  }

  async function rankOf(stage, run) {
    const answer = await fetch('api/stages/' + stage + '/board?limit=100', { cache: 'no-store' });
    const body = answer.ok ? await answer.json() : { entries: [] };
    const entry = body.entries.find((e) => e.run === run);
    return entry ? entry.rank : null;
  }

  async function follow(run, stage) {
    for (;;) {
      const answer = await fetch('api/runs/' + run, { cache: 'no-store' });
      const body = answer.ok ? await answer.json() : null;
      if (body && body.state === 'verified') {
        const rank = await rankOf(stage, run);
        say('Run ' + run + ': verified, ' + body.score + ' points' +
          (rank === null ? '.' : ', rank ' + rank + ' on stage ' + (stage + 1) + '.'));
        panel.dataset.state = 'verified';
        return;
      }
      if (body && body.state === 'rejected') {
        say('Run ' + run + ': rejected: ' + (body.reason || 'no reason given'));
        panel.dataset.state = 'rejected';
        return;
      }
      if (!answer.ok && answer.status !== 429) {
        say('Run ' + run + ': the board does not say (' + answer.status + ').');
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, PollMilliseconds));
    }
  }

  async function send() {
    const sending = proof;
    if (!sending) {
      return;
    }
    const player = knownPlayer();
    const name = nameField.value;
    if (!player && !/^(?! *$)[A-Za-z0-9 _-]{1,16}$/.test(name)) {
      say('A name is 1 to 16 letters, digits, spaces, - and _.');
      return;
    }
    store(NameKey, name);
    sendButton.disabled = true;
    panel.dataset.state = 'sending';
    const body = { player: player ? { id: player.id, token: player.token } : { name },
      stage: sending.stage, score: sending.score, recording: sending.recording,
      table: sending.table };
    let answer;
    let reply = null;
    try {
      answer = await fetch('api/runs', { method: 'POST', body: JSON.stringify(body),
        headers: { 'Content-Type': 'application/json' } });
      reply = await answer.json().catch(() => null);
    } catch (error) {
      say('The board cannot be reached.');
      sendButton.disabled = false;
      return;
    }
    if (answer.status !== 202 || !reply) {
      say(answer.status === 429 ? 'The board is busy: try again in ' +
        (answer.headers.get('Retry-After') || 'a minute') + ' s.'
        : 'The board did not take the run: ' + ((reply && reply.error) || answer.status));
      sendButton.disabled = false;
      return;
    }
    if (!player && reply.player && reply.player.token) {
      store(PlayerKey, JSON.stringify({ id: reply.player.id, token: reply.player.token, name }));
      nameField.hidden = true;
    }
    panel.dataset.state = 'pending';
    panel.dataset.run = String(reply.run);
    say('Run ' + reply.run + ': pending, the board is replaying it.');
    await follow(reply.run, sending.stage);
  }

  sendButton.addEventListener('click', send);
  // Typing a name must not steer the ship.
  nameField.addEventListener('keydown', (event) => event.stopPropagation());
  nameField.addEventListener('keyup', (event) => event.stopPropagation());

  servedByBoard().then((board) => {
    if (!board) {
      return; // a static copy of the page shows no such control
    }
    panel.replaceChildren(state, ' ', nameField, ' ', sendButton, ' · ', link);
    sendButton.hidden = true;
    nameField.hidden = true;
    say('Set a new best to send it to');
    panel.hidden = false;
    panel.dataset.board = 'yes';
    window.dispatchEvent(new Event('resize')); // the picture makes room for the line
    if (window.ringsProofs) {
      window.ringsProofs.onKept(offer);
    }
  });
})();
