// The author's castles in the browser's IndexedDB (not localStorage, whose few megabytes pictures
// would exceed): one record per castle with its texts and undo steps, and its own pictures and sounds
// apart, so that a keystroke's save writes a few kilobytes. Every write is one transaction, done
// only once the browser says it has committed.

const databaseName = 'brask-studio';
const castles = 'castles';
const files = 'files';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

function committed(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error || new Error('the write was refused'));
  });
}

export class CastleStore {
  constructor(db) {
    this.db = db;
  }

  static async open() {
    const opening = indexedDB.open(databaseName, 1);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore(castles, {keyPath: 'id'});
      opening.result.createObjectStore(files);
    };
    return new CastleStore(await request(opening));
  }

  // [{id, name, updated}], the latest first.
  async list() {
    const all = await request(this.db.transaction(castles).objectStore(castles).getAll());
    return all.map(({id, name, updated}) => ({id, name, updated})).sort((a, b) => b.updated - a.updated);
  }

  get(id) {
    return request(this.db.transaction(castles).objectStore(castles).get(id));
  }

  async put(record) {
    const transaction = this.db.transaction(castles, 'readwrite');
    transaction.objectStore(castles).put(record);
    await committed(transaction);
  }

  // The castle and the bytes of its own files together, or neither. `keyedBytes`: [[key, bytes]], the
  // keys the record's `files` name.
  async putWithFiles(record, keyedBytes) {
    const transaction = this.db.transaction([castles, files], 'readwrite');
    transaction.objectStore(castles).put(record);
    for (const [key, bytes] of keyedBytes) transaction.objectStore(files).put(bytes, [record.id, key]);
    await committed(transaction);
  }

  // The bytes kept for the castle: [[key, bytes]]. (Castles kept before undo reached their files
  // have one key per file, its name.)
  async files(id) {
    const store = this.db.transaction(files).objectStore(files);
    const range = IDBKeyRange.bound([id, ''], [id, '\uffff']);
    const [keys, values] = await Promise.all([request(store.getAllKeys(range)), request(store.getAll(range))]);
    return keys.map((key, i) => [key[1], values[i]]);
  }

  async removeFiles(id, keys) {
    const transaction = this.db.transaction(files, 'readwrite');
    for (const key of keys) transaction.objectStore(files).delete([id, key]);
    await committed(transaction);
  }

  async remove(id) {
    const transaction = this.db.transaction([castles, files], 'readwrite');
    transaction.objectStore(castles).delete(id);
    transaction.objectStore(files).delete(IDBKeyRange.bound([id, ''], [id, '\uffff']));
    await committed(transaction);
  }
}

// Saves the latest record given within `delayMs` (well inside a second), one write at a time;
// `report` hears {saving}, {saved} or {failed: error}. A record given while a write is under way
// is written right after it.
export function createSaver(store, report, delayMs = 250) {
  let pending = null;
  let timer = 0;
  let writing = null;
  const write = async () => {
    timer = 0;
    if (writing || !pending) return;
    const record = pending;
    pending = null;
    report({saving: true});
    writing = store.put(record).then(() => report({saved: record}), (error) => {
      // Kept for the next try: the work stays on screen and is written once the store takes it.
      if (!pending) pending = record;
      report({failed: error});
    });
    await writing;
    writing = null;
    if (pending && !timer) timer = setTimeout(write, delayMs);
  };
  return {
    save(record) {
      pending = record;
      if (!timer) timer = setTimeout(write, delayMs);
    },
    // Now, as the tab goes away.
    flush() {
      if (timer) clearTimeout(timer);
      return write();
    },
    get unsaved() { return pending !== null; },
  };
}
