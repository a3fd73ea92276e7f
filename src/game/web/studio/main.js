// Brask Studio: make a castle in the page. The castle's texts are the one truth: the editors show
// them, the map is drawn from the game's reading of them and writes into them, check's warnings and
// paint's pictures come from the same C++ as brask-tool's, compiled into brask-studio.wasm. Every
// change is one step (commit below): the castle's record changes, the views are drawn from it, and
// it is saved in the browser within a second.
import {CastleStore, createSaver} from './castle_store.js';
import {castleZip, zipName} from './castle_export.js';
import {createEditor} from './editors.js';
import {nextLook, withCellValue} from './grid_text.js';
import {changed, redone, undone} from './history.js';
import {createMap} from './map_view.js';
import {loadStudioModule} from './studio_module.js';

const currentKey = 'brask-studio-current';
const $ = (id) => document.getElementById(id);

// The page's state; views are drawn from it and never keep their own.
const state = {
  castle: null,   // the castle's record (castle_store.js)
  reading: null,  // the module's reading of its game.txt
  report: null,   // check's warnings
  own: [],        // the castle's own files, [[name, bytes]]
  file: 'game.txt',
};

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
  map.draw(state.reading, null);
  $('undo').disabled = state.castle.undo.length === 0;
  $('redo').disabled = state.castle.redo.length === 0;
  $('castle-name').textContent = state.castle.name;
}

// ---- changes ---------------------------------------------------------------------------------

// One step: the record changes, the views follow, the store gets it.
function commit(record) {
  if (record === state.castle) return;
  state.castle = {...record, updated: Date.now()};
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
  return {id: newId(), name, game: texts.game, paint: texts.paint, undo: [], redo: [], lastTyped: null,
    created: now, updated: now};
}

async function open(record) {
  await saver?.flush();
  state.castle = record;
  state.own = await store.files(record.id);
  localStorage.setItem(currentKey, record.id);
  draw();
  await drawCastleList();
}

async function drawCastleList() {
  const list = $('castles');
  list.replaceChildren();
  for (const castle of await store.list()) {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = castle.name;
    button.dataset.id = castle.id;
    if (castle.id === state.castle.id) button.setAttribute('aria-current', 'true');
    button.addEventListener('click', async () => open(await store.get(castle.id)));
    item.append(button);
    list.append(item);
  }
}

async function createCastle(name) {
  const record = newRecord(name, studio.starter(name));
  await store.put(record);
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

// ---- start -----------------------------------------------------------------------------------

function reportSaving(news) {
  if (news.saving) {
    $('saved').textContent = 'Saving…';
  } else if (news.saved) {
    $('saved').textContent = 'Saved';
    if (news.saved.id === state.castle.id) drawCastleList();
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
      if (spot) goTo('game.txt', spot.line);
    },
  });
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

window.braskStudio = {state, started: start().catch((error) => {
  console.error(error);
  say('The studio could not start: ' + error.message);
  throw error;
})};
