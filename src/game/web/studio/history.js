// A castle's texts and their undo and redo steps: plain data, kept with the castle, so that undo
// works after a reload as before it. A burst of typing in one file is one step; every other change
// (the map, undo itself, an own picture or sound put in or taken out) is a step of its own.

// Steps kept in each direction; the oldest go first.
export const stepsKept = 200;
// Typing that pauses longer than this starts a new step.
export const typingPauseMs = 1000;

// `record`: {game, paint, files, undo, redo}; undo and redo hold {game, paint, files} snapshots.
// `files` maps each of the castle's own files to the key its bytes are kept under (castle_store.js):
// a step back keeps the bytes and names the old key again.
export function texts(record) {
  return {game: record.game, paint: record.paint, files: record.files};
}

// The record after a change to `next` ({game, paint}, and files when they change). `how`: {file,
// typing, at} — typing in the same file within typingPauseMs of the last typed change joins that step.
export function changed(record, next, how = {}) {
  next = {...next, files: next.files ?? record.files};
  if (next.game === record.game && next.paint === record.paint && next.files === record.files) return record;
  const joins = how.typing && record.lastTyped && record.lastTyped.file === how.file &&
    how.at - record.lastTyped.at < typingPauseMs;
  const undo = joins ? record.undo : [...record.undo, texts(record)].slice(-stepsKept);
  return {...record, ...next, undo, redo: [],
    lastTyped: how.typing ? {file: how.file, at: how.at} : null};
}

export function undone(record) {
  if (record.undo.length === 0) return record;
  const previous = record.undo[record.undo.length - 1];
  return {...record, ...previous, undo: record.undo.slice(0, -1),
    redo: [...record.redo, texts(record)].slice(-stepsKept), lastTyped: null};
}

export function redone(record) {
  if (record.redo.length === 0) return record;
  const next = record.redo[record.redo.length - 1];
  return {...record, ...next, redo: record.redo.slice(0, -1),
    undo: [...record.undo, texts(record)].slice(-stepsKept), lastTyped: null};
}
