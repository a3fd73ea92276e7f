// The page around the game: the canvas's scale and place, full screen, and what the page says when
// the game ends or cannot start. The game itself (brask.js) draws into the canvas and takes the keys.
'use strict';

const stage = document.getElementById('stage');
const canvas = document.getElementById('screen');
const message = document.getElementById('message');
const fullScreenButton = document.getElementById('fullscreen');

function say(text, action) {
  message.textContent = text;
  if (action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.label;
    button.style.marginLeft = '1em';
    button.addEventListener('click', action.run);
    message.append(button);
  }
  message.classList.add('shown');
}

// The canvas's place in the stage, by the game's own full-screen rule (its fitPicture, called in the
// module): the largest whole factor, sharp; fitted smoothly where that would leave more than a third
// empty. Worked in device pixels, so that a whole factor stays whole on a high-density screen.
function placeCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(stage.clientWidth * ratio);
  const height = Math.round(stage.clientHeight * ratio);
  if (!Module.braskFit || width <= 0 || height <= 0) return;
  const fit = Module.braskFit(width, height);
  canvas.style.left = fit.x / ratio + 'px';
  canvas.style.top = fit.y / ratio + 'px';
  canvas.style.width = fit.width / ratio + 'px';
  canvas.style.height = fit.height / ratio + 'px';
  canvas.classList.toggle('smooth', fit.smooth);
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    stage.requestFullscreen().catch(() => {});
  }
}

fullScreenButton.addEventListener('click', () => {
  fullScreenButton.blur();  // a key that would press the button again belongs to the game
  toggleFullScreen();
});
document.addEventListener('keydown', (event) => {
  if (event.altKey && event.key === 'Enter') {
    event.preventDefault();
    toggleFullScreen();
  }
});
new ResizeObserver(placeCanvas).observe(stage);
document.addEventListener('fullscreenchange', placeCanvas);

var Module = {
  // The game's start-up failures ("Can't locate game file!", a missing picture), shown in the page.
  braskFailure(text) { say(text); },
  onRuntimeInitialized() {
    Module.braskFit = (width, height) => {
      const out = Module._malloc(20);
      Module._brask_web_fit(canvas.width, canvas.height, width, height, out);
      const v = Module.HEAP32.subarray(out >> 2, (out >> 2) + 5);
      const fit = {x: v[0], y: v[1], width: v[2], height: v[3], smooth: v[4] !== 0};
      Module._free(out);
      return fit;
    };
    placeCanvas();
  },
  onExit(status) {
    if (status === 0) {
      say('The game has ended.', {label: 'Play again', run: () => location.reload()});
    } else if (!message.classList.contains('shown')) {
      say('The game could not start.', {label: 'Try again', run: () => location.reload()});
    }
    document.dispatchEvent(new CustomEvent('brask-exit', {detail: status}));
  },
  print(text) { console.log(text); },
  printErr(text) { console.warn(text); },
};
