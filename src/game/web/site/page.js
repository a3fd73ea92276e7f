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

// The game's fitPicture, for the time before the module is there (the title is shown from its own
// picture meanwhile): the largest whole factor, sharp, unless that leaves more than a third of the
// height empty; then the picture's aspect fitted to the height (or the width), smooth. Integer
// arithmetic as the game's; a browser test holds the two equal for every size up to 3840 x 2160.
function fitPictureHere(pictureWidth, pictureHeight, areaWidth, areaHeight) {
  const centred = (width, height, smooth) => ({x: Math.trunc((areaWidth - width) / 2),
    y: Math.trunc((areaHeight - height) / 2), width, height, smooth});
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
    return {x: 0, y: 0, width: 0, height: 0, smooth: false};
  }
  const factor = Math.min(Math.floor(areaWidth / pictureWidth), Math.floor(areaHeight / pictureHeight));
  if (factor >= 1 && (areaHeight - factor * pictureHeight) * 3 <= areaHeight) {
    return centred(pictureWidth * factor, pictureHeight * factor, false);
  }
  let height = areaHeight;
  let width = Math.floor((height * pictureWidth + Math.floor(pictureHeight / 2)) / pictureHeight);
  if (width > areaWidth) {
    width = areaWidth;
    height = Math.floor((width * pictureHeight + Math.floor(pictureWidth / 2)) / pictureWidth);
  }
  return centred(Math.max(width, 1), Math.max(height, 1), true);
}

// The canvas's place in the stage, by the game's own full-screen rule (its fitPicture, called in the
// module once it is there): the largest whole factor, sharp; fitted smoothly where that would leave
// more than a third empty. Worked in device pixels, so that a whole factor stays whole on a
// high-density screen.
function placeCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(stage.clientWidth * ratio);
  const height = Math.round(stage.clientHeight * ratio);
  if (width <= 0 || height <= 0) return;
  const fit = Module.braskFit ? Module.braskFit(width, height)
                              : fitPictureHere(canvas.width, canvas.height, width, height);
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
    // With touch controls shown (touch.js) they go to full screen with the picture.
    const touch = document.body.classList.contains('touch');
    (touch ? document.getElementById('play') : stage).requestFullscreen().catch(() => {});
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
// WebKit can finish its full-screen transition without a last resize of the stage reaching the
// observer; the window's own resize still comes.
window.addEventListener('resize', placeCanvas);

// Which castle to play: one picked in this tab, else ?castle=NAME.zip, else a castle link
// (#castle=), else the sample. A castle
// that cannot be read leaves the sample in place and says why.
async function prepareCastle() {
  const address = new URLSearchParams(location.search).get('castle');
  let zip = null;
  try {
    zip = await pendingCastle.get();
    if (zip) {
      sampleButton.hidden = false;
    } else if (address) {
      zip = await fetchCastleZip(address);
    } else {
      const linked = await Module.braskLinkCastle;
      if (linked) installLinkedCastle(Module, linked);
    }
    if (zip) installCastle(Module, await castleFiles(Module, zip));
  } catch (error) {
    pendingCastle.clear();
    // A castle link's own words (castle_link.js) as a zip's.
    const told = error instanceof CastleError || error.name === 'LinkError';
    say((told ? error.message : 'The castle could not be read: ' + error) + ' The sample castle is played instead.');
  }
}

// A castle the player gave: checked here in full first, so that a bad one changes nothing; then
// kept for this tab and the game restarts on it.
async function playGivenCastle(makeZip) {
  try {
    const zip = await makeZip();
    await castleFiles(Module, zip);
    await pendingCastle.put(zip);
    location.reload();
  } catch (error) {
    say(error instanceof CastleError ? error.message : 'The castle could not be read: ' + error);
  }
}

const zipInput = document.getElementById('zip-input');
const folderInput = document.getElementById('folder-input');
const sampleButton = document.getElementById('sample');
for (const [button, input] of [['open-zip', zipInput], ['open-folder', folderInput]]) {
  document.getElementById(button).addEventListener('click', (event) => {
    event.currentTarget.blur();
    input.click();
  });
}
zipInput.addEventListener('change', () => {
  const file = zipInput.files[0];
  if (file) playGivenCastle(() => readPickedZip(file));
});
folderInput.addEventListener('change', () => {
  const files = pickedFolderFiles(folderInput.files);
  if (files.length) playGivenCastle(() => zipOfFolder(files));
});
sampleButton.addEventListener('click', () => {
  pendingCastle.clear();
  location.reload();
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const entries = droppedFolderEntries(event.dataTransfer);
  if (entries) {
    playGivenCastle(async () => zipOfFolder(await filesOfEntries(entries)));
  } else if (event.dataTransfer.files[0]) {
    const file = event.dataTransfer.files[0];
    playGivenCastle(() => readPickedZip(file));
  }
});

// Module itself, with the early downloads, comes from index.html.
Object.assign(Module, {
  // The game starts once its castle is in place (prepareCastle).
  noInitialRun: true,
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
    prepareCastle().then(() => Module.callMain([]));
  },
  onExit(status) {
    if (status === 0) {
      say('The game has ended.', {label: 'Play again', run: () => location.reload()});
    } else if (!message.classList.contains('shown')) {
      say('The game could not start.', {label: 'Try again', run: () => location.reload()});
    }
    document.dispatchEvent(new CustomEvent('brask-exit', {detail: status}));
  },
  braskLoadFailed(error) {
    console.error(error);
    say('The game could not be loaded: ' + error.message, {label: 'Try again', run: () => location.reload()});
  },
  print(text) { console.log(text); },
  printErr(text) { console.warn(text); },
});
Module.braskLoadProgram();
