// Castles from strangers: a zip (from this site's URL, a file the player picked or dropped) or a
// folder, unpacked into the game's file system at /castle before the game starts. The zip's
// directory is read and checked by the game's own reader (brask_castle_zip_plan: names, counts and
// the desktop's size limits); here each planned entry is inflated with the browser's
// DecompressionStream and held to the size the plan allows, so a zip bomb stops at that size.
'use strict';

// The most bytes of a zip (or a folder's castle files) the page reads at all.
const largestCastleBytes = 512 * 1024 * 1024;
const zipTooLarge = 'This zip is larger than 512 MB; a castle is far smaller.';

class CastleError extends Error {}

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// The plan of the game's zip reader for these bytes.
function planOf(module, zip) {
  const at = module._malloc(Math.max(zip.length, 1));
  if (!at) throw new CastleError('This zip is too large for the page to read.');
  try {
    module.HEAPU8.set(zip, at);
    return JSON.parse(module.UTF8ToString(module._brask_castle_zip_plan(at, zip.length)));
  } finally {
    module._free(at);
  }
}

// An entry's data, inflated; never more than entry.bytes kept or accepted.
async function unpack(zip, entry) {
  const packed = zip.subarray(entry.offset, entry.offset + entry.packed);
  let data = packed;
  if (entry.deflated) {
    data = new Uint8Array(entry.bytes);
    let filled = 0;
    const reader = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    try {
      for (;;) {
        const {done, value} = await reader.read();
        if (done) break;
        if (value.length > entry.bytes - filled) {
          throw new CastleError(`${entry.name} in this zip unpacks to more than the zip says (${entry.bytes} bytes): refused.`);
        }
        data.set(value, filled);
        filled += value.length;
      }
    } catch (error) {
      reader.cancel().catch(() => {});
      if (error instanceof CastleError) throw error;
      throw new CastleError(`This zip is damaged (${entry.name} cannot be unpacked).`);
    }
    if (filled !== entry.bytes) throw new CastleError(`This zip is damaged (${entry.name} is shorter than it says).`);
  }
  if (crc32(data) !== entry.crc) throw new CastleError(`This zip is damaged (${entry.name} fails its check sum).`);
  return data;
}

// Every castle file of the zip, as [name, bytes]; throws a CastleError with the page's message.
async function castleFiles(module, zip) {
  if (zip.length > largestCastleBytes) throw new CastleError(zipTooLarge);
  const plan = planOf(module, zip);
  if (plan.error) throw new CastleError(plan.error);
  const files = [];
  for (const entry of plan.entries) files.push([entry.name, await unpack(zip, entry)]);
  return files;
}

// Puts the castle where the game looks (/castle); the sample castle moves aside.
function installCastle(module, files) {
  const fs = module.FS;
  fs.rename('/castle', '/sample-castle');
  for (const folder of ['/castle', '/castle/img', '/castle/sfx']) fs.mkdir(folder);
  for (const [name, bytes] of files) fs.writeFile('/castle/' + name, bytes);
}

// A file whose bytes are made when something first asks for them (its size, or its data): the
// module's file system in memory keeps a file's bytes in its node's `contents` and their count in
// `usedBytes`.
function fileMadeOnDemand(fs, path, make) {
  fs.writeFile(path, new Uint8Array(0));
  const node = fs.lookupPath(path).node;
  let bytes = null;
  const made = () => bytes || (bytes = make() || new Uint8Array(0));
  Object.defineProperty(node, 'contents', {get: made, set(value) { bytes = value; }, configurable: true});
  Object.defineProperty(node, 'usedBytes', {get: () => made().length, set() {}, configurable: true});
}

// A castle from a link (castle_from_link.js): its texts, the built-in sounds and tune (the sample's
// own files, every new castle's), and its pictures, each painted when the game first reads it, so
// that the game starts as soon as the link is read.
function installLinkedCastle(module, castle) {
  installCastle(module, castle.texts);
  const fs = module.FS;
  for (const name of fs.readdir('/sample-castle/sfx')) {
    if (name !== '.' && name !== '..') fs.writeFile('/castle/sfx/' + name, fs.readFile('/sample-castle/sfx/' + name));
  }
  for (const name of castle.pictures) fileMadeOnDemand(fs, '/castle/' + name, () => castle.paint(name));
}

// A zip from this site: same origin only (the castle runs in the page's own origin).
async function fetchCastleZip(address) {
  const url = new URL(address, location.href);
  if (url.origin !== location.origin) {
    throw new CastleError(`A castle can only come from this site (${location.origin}), not from ${url.origin}.`);
  }
  const response = await fetch(url);
  if (!response.ok) throw new CastleError(`The castle ${url.pathname} could not be loaded (${response.status}).`);
  const claimed = Number(response.headers.get('Content-Length') || 0);
  if (claimed > largestCastleBytes) throw new CastleError(zipTooLarge);
  const reader = response.body.getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    total += value.length;
    if (total > largestCastleBytes) {
      reader.cancel();
      throw new CastleError(zipTooLarge);
    }
    parts.push(value);
  }
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

// A zip file the player picked or dropped.
async function readPickedZip(file) {
  if (file.size > largestCastleBytes) throw new CastleError(zipTooLarge);
  return new Uint8Array(await file.arrayBuffer());
}

// A folder's files as a stored zip, so that the one reader judges folders and zips alike. `files`
// are [path inside the folder, File]; only sizes are read before the total is known to fit.
async function zipOfFolder(files) {
  const total = files.reduce((sum, [, file]) => sum + file.size, 0);
  if (total > largestCastleBytes) throw new CastleError('This folder holds more than 512 MB; a castle is far smaller.');
  const encoder = new TextEncoder();
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const [path, file] of files) {
    const name = encoder.encode(path);
    const data = new Uint8Array(await file.arrayBuffer());
    const header = new DataView(new ArrayBuffer(30));
    const central = new DataView(new ArrayBuffer(46));
    const crc = crc32(data);
    header.setUint32(0, 0x04034b50, true);
    header.setUint16(4, 20, true);
    header.setUint32(14, crc, true);
    header.setUint32(18, data.length, true);
    header.setUint32(22, data.length, true);
    header.setUint16(26, name.length, true);
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(4, 20, true);
    central.setUint16(6, 20, true);
    central.setUint32(16, crc, true);
    central.setUint32(20, data.length, true);
    central.setUint32(24, data.length, true);
    central.setUint16(28, name.length, true);
    central.setUint32(42, offset, true);
    parts.push(new Uint8Array(header.buffer), name, data);
    directory.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.length + data.length;
  }
  const directoryBytes = directory.reduce((sum, part) => sum + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, Math.min(files.length, 0xFFFF), true);
  end.setUint16(10, Math.min(files.length, 0xFFFF), true);
  end.setUint32(12, directoryBytes, true);
  end.setUint32(16, offset, true);
  return new Uint8Array(await new Blob([...parts, ...directory, new Uint8Array(end.buffer)]).arrayBuffer());
}

// The files a folder input gives, as [path inside the folder, File].
function pickedFolderFiles(fileList) {
  return [...fileList].map((file) => [file.webkitRelativePath || file.name, file]);
}

// What was dropped, when it is a castle's folder, or its game.txt, img and sfx picked together from
// inside it: their entries, else null. Readable only during the drop event itself.
function droppedFolderEntries(dataTransfer) {
  const entries = [...(dataTransfer.items || [])]
      .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
      .filter(Boolean);
  return entries.length > 1 || (entries.length === 1 && entries[0].isDirectory) ? entries : null;
}

// A dropped folder's files with their paths inside it.
async function filesOfEntry(entry, prefix, into) {
  if (entry.isFile) {
    into.push([prefix + entry.name, await new Promise((resolve, reject) => entry.file(resolve, reject))]);
  } else if (entry.isDirectory) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) break;
      for (const child of batch) await filesOfEntry(child, prefix + entry.name + '/', into);
    }
  }
  return into;
}

async function filesOfEntries(entries) {
  const files = [];
  for (const entry of entries) await filesOfEntry(entry, '', files);
  return files;
}

// The castle picked in this tab, kept across the reload that restarts the game.
const pendingCastle = {
  open() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('brask', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('castle');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  },
  async put(zip) {
    const db = await this.open();
    // Done once the transaction has committed: a reload right after a mere success of the put
    // could abort it and leave the castle picked before.
    await new Promise((resolve, reject) => {
      const transaction = db.transaction('castle', 'readwrite');
      transaction.objectStore('castle').put(zip, 'zip');
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
    sessionStorage.setItem(Module.braskPickedCastleKey, 'picked');
  },
  async get() {
    if (sessionStorage.getItem(Module.braskPickedCastleKey) !== 'picked') return null;
    const db = await this.open();
    return new Promise((resolve, reject) => {
      const get = db.transaction('castle').objectStore('castle').get('zip');
      get.onsuccess = () => resolve(get.result || null);
      get.onerror = () => reject(get.error);
    });
  },
  clear() { sessionStorage.removeItem(Module.braskPickedCastleKey); },
};
