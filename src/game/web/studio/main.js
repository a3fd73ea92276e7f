// Brask Studio: make a castle in the page. The castle's texts are the one truth: the editors show
// them, the map is drawn from the game's reading of them and writes into them, check's warnings and
// paint's pictures come from the same C++ as brask-tool's, compiled into brask-studio.wasm. Every
// change is one step (commit below): the castle's record changes, the views are drawn from it, and
// it is saved in the browser within a second.
import {CastleStore, createSaver} from './castle_store.js';
import {castleZip, zipName} from './castle_export.js';
import {OpenError, castleOfFolder, castleOfZip} from './castle_open.js';
import {createEditor} from './editors.js';
import {nextLook, withCellValue} from './grid_text.js';
import {changed, redone, undone} from './history.js';
import {createMap} from './map_view.js';
import {ownPictureBmp} from './own_picture.js';
import {loadStudioModule} from '../site/studio_module.js';
import {castleFragment, longLink} from '../site/castle_link.js';

const currentKey = 'brask-studio-current';
const $ = (id) => document.getElementById(id);

// The page's state; views are drawn from it and never keep their own.
const state = {
  castle: null,   // the castle's record (castle_store.js)
  reading: null,  // the module's reading of its game.txt
  report: null,   // check's warnings
  own: [],        // the castle's own files, [[name, bytes]], as its record's `files` names them
  bytes: new Map(),  // key -> bytes of every own file the castle's steps name (castle_store.js)
  file: 'game.txt',
  chosen: null,   // the live view's cell and facing, {x, y, facing}: the start until one is chosen
};

const facingNames = ['north', 'west', 'south', 'east'];

let studio;
let store;
let saver;
let editors;
let map;

function say(text, action) {
  const status = $('status');
  status.textContent = text;
  if (action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = action.label;
    button.addEventListener('click', action.run);
    status.append(' ', button);
  }
}

function soundFiles() {
  const builtIn = studio.builtIn();
  return [...builtIn.sounds, ...state.own.map(([name]) => name).filter((name) => name.startsWith('sfx/'))];
}

// ---- drawing the views from the state -------------------------------------------------------

function drawProblems() {
  const list = $('problems');
  list.replaceChildren();
  for (const warning of state.report.warnings) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = warning.text;
    button.dataset.file = warning.file;
    button.dataset.line = warning.line;
    button.addEventListener('click', () => goTo(warning.file, warning.line));
    item.append(button);
    list.append(item);
  }
  const count = state.report.warnings.length;
  $('problem-count').textContent = count === 0 ? 'No warnings' : `${count} warning${count === 1 ? '' : 's'}`;
}

// The sounds a spot may name: the built-in ones and the castle's own.
function drawSounds() {
  const list = $('sounds');
  list.replaceChildren();
  for (const file of soundFiles()) {
    const name = file.slice(file.indexOf('/') + 1, file.lastIndexOf('.'));
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = name;
    button.dataset.sound = name;
    button.title = file;
    button.addEventListener('click', () => insertInGame(name));
    item.append(button);
    list.append(item);
  }
}

function insertInGame(text) {
  showFile('game.txt');
  const view = editors['game.txt'].view;
  const {from, to} = view.state.selection.main;
  view.dispatch({changes: {from, to, insert: text}, selection: {anchor: from + text.length}});
  view.focus();
}

function draw() {
  const {game, paint} = state.castle;
  editors['game.txt'].show(game);
  editors['paint.txt'].show(paint);
  state.reading = studio.castle(game);
  state.report = studio.check(game, paint, soundFiles());
  for (const file of ['game.txt', 'paint.txt']) {
    editors[file].mark(state.report.warnings.filter((w) => w.file === file));
  }
  drawProblems();
  drawSounds();
  drawn.marks += 1;
  drawn.marksAt = performance.now();
  if (!state.chosen) state.chosen = {x: state.reading.start.x, y: state.reading.start.y, facing: state.reading.start.facing};
  map.draw(state.reading, state.chosen);
  scheduleView();
  $('undo').disabled = state.castle.undo.length === 0;
  $('redo').disabled = state.castle.redo.length === 0;
  $('castle-name').textContent = state.castle.name;
}

function ownFile(name) {
  return state.own.find(([own]) => own === name)?.[1] || null;
}

// Drawn and painted: how many times, and when last (performance.now()), for the page's benchmark.
const drawn = {marks: 0, marksAt: 0, views: 0, viewAt: 0};

// The live view follows at the next frame: typing never waits for a picture.
let viewPending = false;
function scheduleView() {
  if (viewPending) return;
  viewPending = true;
  requestAnimationFrame(() => {
    viewPending = false;
    drawView();
  });
}

// The live view: the frame the game draws at the chosen cell and facing.
function drawView() {
  const {x, y, facing} = state.chosen;
  const name = studio.viewName(x, y, facing);
  const walkable = state.reading.grid[y]?.[x] !== 0 && facing >= 0 && facing <= 3;
  const own = ownFile(name);
  $('view-where').textContent = `Row ${y}, column ${x}, facing ${facingNames[facing] || facing}` +
    (!walkable ? ': a wall, no view' : own ? ': your own picture' : '');
  $('own-remove').hidden = !own;
  const frame = studio.frame(state.castle.game, state.castle.paint, own, x, y, facing);
  $('view').getContext('2d').putImageData(frame, 0, 0);
  $('view').dataset.view = name;
  drawn.views += 1;
  drawn.viewAt = performance.now();
}

function choose(at) {
  state.chosen = at;
  map.draw(state.reading, state.chosen);
  drawView();
}

// ---- changes ---------------------------------------------------------------------------------

function ownOf(record) {
  return Object.entries(record.files).filter(([, key]) => state.bytes.has(key))
    .map(([name, key]) => [name, state.bytes.get(key)]);
}

// One step: the record changes, the views follow, the store gets it.
function commit(record) {
  if (record === state.castle) return;
  state.castle = {...record, updated: Date.now()};
  state.own = ownOf(state.castle);
  draw();
  saver.save(state.castle);
}

function typed(file, text) {
  const next = {game: state.castle.game, paint: state.castle.paint};
  next[file === 'game.txt' ? 'game' : 'paint'] = text;
  commit(changed(state.castle, next, {file, typing: true, at: performance.now()}));
}

function undo() { commit(undone(state.castle)); }
function redo() { commit(redone(state.castle)); }

function clickCell(x, y) {
  const value = nextLook(state.reading.grid[y][x]);
  const game = withCellValue(state.castle.game, state.reading, x, y, value);
  // The game's own reading of the new text must give exactly that cell changed.
  const check = game === null ? null : studio.castle(game);
  const ok = check && check.grid.every((row, yy) => row.every((v, xx) =>
    v === (xx === x && yy === y ? value : state.reading.grid[yy][xx])));
  if (!ok) {
    say(`Row ${y}, column ${x}: its value on line ${state.reading.cellLines[y][x]} is not a plain number ` +
        'the map can change; edit it in game.txt.');
    return;
  }
  commit(changed(state.castle, {game, paint: state.castle.paint}));
}

function showFile(file) {
  state.file = file;
  for (const name of ['game.txt', 'paint.txt']) {
    const shown = name === file;
    editors[name].view.dom.parentElement.hidden = !shown;
    $('tab-' + name.replace('.txt', '')).setAttribute('aria-selected', String(shown));
  }
}

function goTo(file, line) {
  showFile(file);
  if (line > 0) editors[file].goToLine(line);
}

// ---- castles ---------------------------------------------------------------------------------

function newId() {
  return (crypto.randomUUID && crypto.randomUUID()) || `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

function newRecord(name, texts) {
  const now = Date.now();
  return {id: newId(), name, game: texts.game, paint: texts.paint, files: texts.files || {}, undo: [], redo: [],
    lastTyped: null, created: now, updated: now};
}

async function open(record) {
  await saver?.flush();
  const kept = await store.files(record.id);
  // A castle kept before undo reached its files: each file's key is its name.
  if (!record.files) record = {...record, files: Object.fromEntries(kept.map(([key]) => [key, key]))};
  state.castle = record;
  state.chosen = null;
  state.bytes = new Map(kept);
  state.own = ownOf(record);
  forgetUnnamedFiles(record, kept);
  localStorage.setItem(currentKey, record.id);
  draw();
  await drawCastleList();
}

// Bytes that no step of the castle names any more (steps fall off the end of the history).
function forgetUnnamedFiles(record, kept) {
  const named = new Set([record, ...record.undo, ...record.redo].flatMap((step) => Object.values(step.files || {})));
  const unnamed = kept.map(([key]) => key).filter((key) => !named.has(key));
  if (unnamed.length > 0) store.removeFiles(record.id, unnamed).catch(() => {});
}

async function drawCastleList() {
  const list = $('castles');
  list.replaceChildren();
  const kept = await store.list();
  // The open castle, even while the browser refuses to keep it.
  if (!kept.some((castle) => castle.id === state.castle.id)) kept.unshift(state.castle);
  for (const castle of kept) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = castle.name;
    button.dataset.id = castle.id;
    if (castle.id === state.castle.id) button.setAttribute('aria-current', 'true');
    button.addEventListener('click', async () => {
      if (castle.id !== state.castle.id) open(await store.get(castle.id));
    });
    item.append(button);
    list.append(item);
  }
}

async function createCastle(name) {
  const record = newRecord(name, studio.starter(name));
  try {
    await store.put(record);
  } catch (error) {
    // Made all the same, and written with the next change that the browser takes.
    saver.save(record);
    reportSaving({failed: error});
  }
  await open(record);
}

async function exportZip() {
  say('Making the zip…');
  try {
    const zip = await castleZip(studio, state.castle, state.own);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([zip], {type: 'application/zip'}));
    link.download = zipName(state.castle.name);
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    say(`${link.download} made: it plays in brask ${link.download} and in the player page.`);
  } catch (error) {
    say('The zip could not be made: ' + error.message);
  }
}

// A castle from a zip or folder (`read` gives it, castle_open.js): kept with its own files, then
// opened. One the page's reader refuses is said, and nothing changes.
async function openGiven(read) {
  say('Opening the castle…');
  let castle;
  try {
    castle = await read();
  } catch (error) {
    say(error instanceof CastleError || error instanceof OpenError ? error.message  // eslint-disable-line no-undef
      : 'The castle could not be read: ' + error);
    return;
  }
  const record = newRecord(castle.name, {...castle, files: Object.fromEntries(castle.own.map(([name]) => [name, name]))});
  try {
    await store.putWithFiles(record, castle.own);
  } catch (error) {
    say(`The castle could not be kept in this browser (${error.message}); nothing was changed.`);
    return;
  }
  await open(record);
  const own = castle.own.map(([name]) => name);
  say(`${castle.name} is open` + (own.length ? `; kept as its own, never painted over: ${own.join(', ')}.` : '.'));
}

const isZip = (file) => /\.zip$/i.test(file.name) || /zip/.test(file.type);

// ---- own pictures ----------------------------------------------------------------------------

// The picture becomes the chosen view's own, kept with the castle and never painted over.
async function putOwnPicture(file) {
  const name = studio.viewName(state.chosen.x, state.chosen.y, state.chosen.facing);
  if (!name || state.reading.grid[state.chosen.y][state.chosen.x] === 0) {
    say('That view is a wall: choose a walkable cell for your picture.');
    return;
  }
  let bmp;
  try {
    bmp = await ownPictureBmp(file, $('fit').value);
  } catch {
    say(`${file.name} is not a picture this browser can read (PNG, JPEG or BMP).`);
    return;
  }
  try {
    await putOwnFile(name, bmp);
  } catch (error) {
    say(`Your picture could not be saved in this browser (${error.message}).`, {label: 'Export zip', run: exportZip});
    return;
  }
  say(`${name} is your own picture now: paint leaves it as it is.`);
}

// The castle's own file `name` is `bytes` from now on, one undo step: the bytes are kept first, under
// a key of their own, with the record that names them.
async function putOwnFile(name, bytes) {
  const key = `${name}#${newId()}`;
  const record = changed(state.castle, {game: state.castle.game, paint: state.castle.paint,
    files: {...state.castle.files, [name]: key}});
  await store.putWithFiles({...record, updated: Date.now()}, [[key, bytes]]);
  state.bytes.set(key, bytes);
  commit(record);
}

function removeOwnPicture() {
  const name = studio.viewName(state.chosen.x, state.chosen.y, state.chosen.facing);
  const files = {...state.castle.files};
  delete files[name];
  commit(changed(state.castle, {game: state.castle.game, paint: state.castle.paint, files}));
  say(`${name} is painted again.`);
}

// ---- own sounds ------------------------------------------------------------------------------

// The largest sound file a castle may hold (the game's own limit for an event sound).
const largestSoundBytes = 16 << 20;

// An Ogg file becomes one of the castle's sounds, named after the file ("gong.ogg": gong).
async function putOwnSound(file) {
  const base = file.name.replace(/\.ogg$/i, '').replace(/[^A-Za-z0-9_-]+/g, '-').replace(/^-+|-+$/g, '').toLowerCase();
  const bytes = new Uint8Array(await file.arrayBuffer());
  const isOgg = bytes.length >= 4 && String.fromCharCode(...bytes.subarray(0, 4)) === 'OggS';
  if (!base || !isOgg || bytes.length > largestSoundBytes) {
    say(`${file.name} is not an Ogg sound the game plays (an Ogg Vorbis file of at most 16 MB).`);
    return;
  }
  const name = `sfx/${base}.ogg`;
  try {
    await putOwnFile(name, bytes);
  } catch (error) {
    say(`The sound could not be saved in this browser (${error.message}).`, {label: 'Export zip', run: exportZip});
    return;
  }
  say(`${name} is one of this castle's sounds: a spot plays it with the SOUND field ${base}.`);
}

// ---- play from here --------------------------------------------------------------------------

// The castle as it is now, started at the chosen cell and facing: its start line changed in the copy
// the game gets only. Null when the start cannot be put there.
function startingHere(game) {
  const {x, y, facing} = state.chosen;
  const lines = game.split('\n');
  const at = state.reading.start.line - 1;
  if (at < 0 || at >= lines.length) return null;
  lines[at] = `${x},${y},${facing}` + (lines[at].endsWith('\r') ? '\r' : '');
  const moved = lines.join('\n');
  const read = studio.castle(moved);
  const same = read.start.x === x && read.start.y === y && read.start.facing === facing &&
    JSON.stringify(read.grid) === JSON.stringify(state.reading.grid) && read.spots.length === state.reading.spots.length;
  return same ? moved : null;
}

async function playFromHere() {
  const game = startingHere(state.castle.game);
  if (!game) {
    say('The start line of game.txt holds more than the start: the game cannot be started here.');
    return;
  }
  say('Painting the castle…');
  let zip;
  try {
    zip = await castleZip(studio, {...state.castle, game}, state.own);
  } catch (error) {
    say('The castle could not be put together: ' + error.message);
    return;
  }
  say('');
  const address = URL.createObjectURL(new Blob([zip], {type: 'application/zip'}));
  const frame = $('play-frame');
  const overlay = $('play-overlay');
  const returnTo = editors[state.file].view;
  const close = () => {
    overlay.hidden = true;
    frame.src = 'about:blank';
    URL.revokeObjectURL(address);
    returnTo?.focus?.();
  };
  frame.onload = () => {
    const page = frame.contentWindow;
    if (!page || page.location.href === 'about:blank') return;
    page.document.addEventListener('brask-exit', close);
    page.focus();
    frame.focus();
  };
  overlay.hidden = false;
  frame.src = 'index.html?castle=' + encodeURIComponent(address);
}

// ---- share -----------------------------------------------------------------------------------

// A link that holds the castle, when its texts are all it is: its own pictures and sounds do not fit
// in a link, and the zip is offered instead.
async function share() {
  const box = $('share');
  const own = state.own.map(([name]) => name);
  if (own.length > 0) {
    box.hidden = true;
    say(`This castle has files of its own (${own.join(', ')}): a link holds only its texts. Share the zip instead.`,
      {label: 'Export zip', run: exportZip});
    return;
  }
  const fragment = await castleFragment({name: state.castle.name, game: state.castle.game, paint: state.castle.paint});
  const link = new URL('index.html', location.href).href + '#' + fragment;
  $('share-link').value = link;
  $('share-note').textContent = link.length > longLink
    ? `This link is ${link.length} characters long: chat programs cut links past ${longLink}. It still opens ` +
      'where it arrives whole; the zip always does.'
    : `${link.length} characters. Whoever opens it plays this castle as it is now; nothing is uploaded.`;
  $('share-note').classList.toggle('warning', link.length > longLink);
  $('share-open').href = link;
  box.hidden = false;
  $('share-link').select();
}

// ---- start -----------------------------------------------------------------------------------

function reportSaving(news) {
  if (news.saving) {
    $('saved').textContent = 'Saving…';
  } else if (news.saved) {
    $('saved').textContent = 'Saved';
    if (news.saved.id === state.castle?.id) drawCastleList();
  } else if (news.failed) {
    $('saved').textContent = 'Not saved';
    say(`Your last changes are not saved in this browser (${news.failed.name || 'error'}: ${news.failed.message}). ` +
        'They stay here on screen; export a zip to keep them.', {label: 'Export zip', run: exportZip});
  }
}

async function start() {
  [studio, store] = await Promise.all([loadStudioModule(), CastleStore.open()]);
  saver = createSaver(store, reportSaving);
  // Asked once: a browser may otherwise clear the castles when it runs short of space.
  navigator.storage?.persist?.().then((persisted) => {
    $('saved').title = persisted ? 'Kept in this browser: it will not clear them to free space.'
      : 'Kept in this browser, which may clear them when it runs short of space: export zips to keep them.';
  });
  editors = {};
  for (const file of ['game.txt', 'paint.txt']) {
    editors[file] = createEditor($('editor-' + file.replace('.txt', '')), file, {onTyped: typed, undo, redo});
  }
  map = createMap($('map'), {
    cell: clickCell,
    start: () => goTo('game.txt', state.reading.start.line),
    spot: (x, y) => {
      const spot = state.reading.spots.find((s) => s.x === x && s.y === y);
      if (!spot) return;
      choose({x, y, facing: spot.facing});
      goTo('game.txt', spot.line);
    },
  });
  const moves = {ArrowUp: 'H', ArrowDown: 'P', ArrowLeft: 'K', ArrowRight: 'M'};
  const move = (code) => choose(studio.move(state.castle.game, state.chosen, code));
  for (const [key, code] of Object.entries(moves)) {
    $('view-' + key).addEventListener('click', () => move(code));
  }
  $('view').addEventListener('keydown', (event) => {
    if (!moves[event.key]) return;
    event.preventDefault();
    move(moves[event.key]);
  });
  $('view').addEventListener('dragover', (event) => {
    event.preventDefault();
    $('view').classList.add('dropping');
  });
  $('view').addEventListener('dragleave', () => $('view').classList.remove('dropping'));
  // A picture dropped on the view is its own; a zip or a folder dropped anywhere is a castle opened.
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    $('view').classList.remove('dropping');
    const entries = droppedFolderEntries(event.dataTransfer);  // eslint-disable-line no-undef
    const file = event.dataTransfer.files[0];
    if (entries) {
      openGiven(async () => castleOfFolder(studio, await filesOfEntries(entries)));  // eslint-disable-line no-undef
    } else if (file && (isZip(file) || !event.target.closest?.('#view'))) {
      openGiven(() => castleOfZip(studio, file));
    } else if (file) {
      putOwnPicture(file);
    }
  });
  $('open-zip').addEventListener('click', () => $('zip-input').click());
  $('open-folder').addEventListener('click', () => $('folder-input').click());
  $('zip-input').addEventListener('change', () => {
    const file = $('zip-input').files[0];
    if (file) openGiven(() => castleOfZip(studio, file));
    $('zip-input').value = '';
  });
  $('folder-input').addEventListener('change', () => {
    const files = pickedFolderFiles($('folder-input').files);  // eslint-disable-line no-undef
    if (files.length) openGiven(() => castleOfFolder(studio, files));
    $('folder-input').value = '';
  });
  $('own-input').addEventListener('change', () => {
    const file = $('own-input').files[0];
    if (file) putOwnPicture(file);
    $('own-input').value = '';
  });
  $('own-pick').addEventListener('click', () => $('own-input').click());
  $('own-remove').addEventListener('click', removeOwnPicture);
  $('play-here').addEventListener('click', playFromHere);
  $('share-button').addEventListener('click', share);
  $('sound-pick').addEventListener('click', () => $('sound-input').click());
  $('sound-input').addEventListener('change', () => {
    const file = $('sound-input').files[0];
    if (file) putOwnSound(file);
    $('sound-input').value = '';
  });
  $('share-copy').addEventListener('click', () => navigator.clipboard?.writeText($('share-link').value)
    .then(() => say('The link is copied.'), () => $('share-link').select()));
  $('share-close').addEventListener('click', () => { $('share').hidden = true; });
  $('tab-game').addEventListener('click', () => showFile('game.txt'));
  $('tab-paint').addEventListener('click', () => showFile('paint.txt'));
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('export').addEventListener('click', exportZip);
  $('new-castle').addEventListener('submit', (event) => {
    event.preventDefault();
    const name = $('new-name').value.trim();
    if (name) createCastle(name);
  });
  // The last second's typing, as the tab goes away.
  addEventListener('pagehide', () => saver.flush());
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') saver.flush();
  });

  const last = localStorage.getItem(currentKey);
  const record = (last && await store.get(last)) || (await store.list().then((all) => all[0] && store.get(all[0].id)));
  if (record) {
    await open(record);
  } else {
    await createCastle('my-castle');
  }
  showFile('game.txt');
  document.body.classList.add('ready');
}

window.braskStudio = {state, drawn, started: start().catch((error) => {
  console.error(error);
  say('The studio could not start: ' + error.message);
  throw error;
})};
