// Touch controls: a pad for the cursor keys, every letter a castle can name, and Escape, beside or
// under the picture (never over it), plus swipes and taps on the picture. Each press becomes the
// keydown the keyboard would give, so the game and its key rules see one kind of key.
//
// The controls show on a touch screen and hide once a real key is pressed; a touch shows them again.

// The pad's buttons and the keys they stand for, in the order they are laid out (a cross).
const padButtons = [
  {key: 'ArrowUp', label: '▲', name: 'Step forward', area: 'up'},
  {key: 'ArrowLeft', label: '◀', name: 'Turn left', area: 'left'},
  {key: 'ArrowRight', label: '▶', name: 'Turn right', area: 'right'},
  {key: 'ArrowDown', label: '▼', name: 'Step back', area: 'down'},
];
// A castle's event spots name one small letter each.
const letters = [...'abcdefghijklmnopqrstuvwxyz'];
const escapeButton = {key: 'Escape', label: 'Esc', name: 'Escape'};

// A held button repeats as a held keyboard key does on a common desktop, as the gamepads do.
const repeatDelayMs = 500;
const repeatIntervalMs = 33;
// A swipe on the picture: one key for every this many CSS pixels along its main direction.
const swipeStepPx = 40;
// A touch that moves less than this and ends this soon is a tap (Return: leaves the title and the
// game-over picture).
const tapSlopPx = 10;
const tapMs = 350;

// The state apart from the views: whether the controls show, and the one held button.
const state = {shown: false, held: null};

function codeOf(key) {
  return key.length === 1 ? 'Key' + key.toUpperCase() : key;
}

// The keydown a keyboard would give; repeated ones carry `repeat` as a held key's do.
export function pressKey(key, repeat = false) {
  document.dispatchEvent(new KeyboardEvent('keydown',
      {key, code: codeOf(key), repeat, bubbles: true, cancelable: true}));
}

function release() {
  if (!state.held) return;
  clearTimeout(state.held.timer);
  clearInterval(state.held.timer);
  state.held.button.classList.remove('held');
  state.held = null;
}

function hold(button, key) {
  release();
  button.classList.add('held');
  pressKey(key);
  const held = {button, timer: 0};
  held.timer = setTimeout(() => {
    held.timer = setInterval(() => pressKey(key, true), repeatIntervalMs);
  }, repeatDelayMs);
  state.held = held;
}

function makeButton({key, label, name, area}) {
  const button = document.createElement('button');
  button.type = 'button';
  button.textContent = label || key.toUpperCase();
  button.setAttribute('aria-label', name || 'Letter ' + key.toUpperCase());
  button.dataset.key = key;
  if (area) button.style.gridArea = area;
  // Touch-down acts: the press, not the click that follows the lift.
  button.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    button.setPointerCapture?.(event.pointerId);
    hold(button, key);
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, release);
  // From the keyboard (Enter or Space on the focused button) a click with no pointer: one press.
  button.addEventListener('click', (event) => {
    if (event.detail === 0) pressKey(key);
  });
  return button;
}

function buildControls() {
  const pad = document.getElementById('touch-pad');
  const keys = document.getElementById('touch-letters');
  pad.append(...padButtons.map(makeButton));
  keys.append(...letters.map((key) => makeButton({key})), makeButton(escapeButton));
}

function show(shown) {
  if (state.shown === shown) return;
  state.shown = shown;
  if (!shown) release();
  document.body.classList.toggle('touch', shown);
}

// Swipes and taps on the picture: each swipeStepPx along the main direction is a key (right and
// left turn, up steps forward, down back); a short touch that hardly moves is Return.
function followSwipes(stage) {
  let swipe = null;
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch') return;
    event.preventDefault();
    swipe = {id: event.pointerId, x: event.clientX, y: event.clientY, startedAt: event.timeStamp, moved: false};
  });
  stage.addEventListener('pointermove', (event) => {
    if (!swipe || event.pointerId !== swipe.id) return;
    const dx = event.clientX - swipe.x;
    const dy = event.clientY - swipe.y;
    if (Math.max(Math.abs(dx), Math.abs(dy)) > tapSlopPx) swipe.moved = true;
    if (Math.abs(dx) >= Math.abs(dy) && Math.abs(dx) >= swipeStepPx) {
      pressKey(dx > 0 ? 'ArrowRight' : 'ArrowLeft');
      swipe.x = event.clientX;
      swipe.y = event.clientY;
    } else if (Math.abs(dy) > Math.abs(dx) && Math.abs(dy) >= swipeStepPx) {
      pressKey(dy < 0 ? 'ArrowUp' : 'ArrowDown');
      swipe.x = event.clientX;
      swipe.y = event.clientY;
    }
  });
  stage.addEventListener('pointerup', (event) => {
    if (!swipe || event.pointerId !== swipe.id) return;
    if (!swipe.moved && event.timeStamp - swipe.startedAt <= tapMs) pressKey('Enter');
    swipe = null;
  });
  stage.addEventListener('pointercancel', () => { swipe = null; });
}

buildControls();
followSwipes(document.getElementById('stage'));
show(matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);
// A real key (not one of ours) means a keyboard: the controls make room for the picture.
document.addEventListener('keydown', (event) => { if (event.isTrusted) show(false); }, {capture: true});
document.addEventListener('pointerdown', (event) => { if (event.pointerType === 'touch') show(true); },
    {capture: true});
