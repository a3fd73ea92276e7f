// Zip files for the browser tests, honest or not: entries stored or deflated, with the sizes the
// zip states set to anything.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const crcTable = Array.from({length: 256}, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

// entries: {name, data (Buffer), deflate, claimedBytes, claimedPacked}
export function makeZip(entries) {
  const parts = [];
  const directory = [];
  let offset = 0;
  for (const entry of entries) {
    const name = Buffer.from(entry.name);
    const packed = entry.deflate ? zlib.deflateRawSync(entry.data) : entry.data;
    const bytes = entry.claimedBytes ?? entry.data.length;
    const packedBytes = entry.claimedPacked ?? packed.length;
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt16LE(entry.deflate ? 8 : 0, 8);
    header.writeUInt32LE(crc32(entry.data), 14);
    header.writeUInt32LE(packedBytes, 18);
    header.writeUInt32LE(bytes, 22);
    header.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(entry.deflate ? 8 : 0, 10);
    central.writeUInt32LE(crc32(entry.data), 16);
    central.writeUInt32LE(packedBytes, 20);
    central.writeUInt32LE(bytes, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(offset, 42);
    parts.push(header, name, packed);
    directory.push(central, name);
    offset += 30 + name.length + packed.length;
  }
  const directoryBytes = Buffer.concat(directory);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(directoryBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...parts, directoryBytes, end]);
}

// Every file of a castle folder as entries named under `prefix`, deflated.
export function castleEntries(folder, prefix = '') {
  const entries = [];
  for (const name of fs.readdirSync(folder, {recursive: true})) {
    const file = path.join(folder, name);
    if (fs.statSync(file).isFile()) entries.push({name: prefix + name.split(path.sep).join('/'), data: fs.readFileSync(file), deflate: true});
  }
  return entries;
}

// A zip's entries, name -> data, for zips whose entries are all stored (as the pages write them).
export function readStoredZip(zip) {
  const entries = new Map();
  let at = 0;
  while (at + 30 <= zip.length && zip.readUInt32LE(at) === 0x04034b50) {
    const method = zip.readUInt16LE(at + 8);
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const extraLength = zip.readUInt16LE(at + 28);
    const name = zip.subarray(at + 30, at + 30 + nameLength).toString('utf8');
    if (method !== 0) throw new Error(`${name} is not stored`);
    const start = at + 30 + nameLength + extraLength;
    entries.set(name, zip.subarray(start, start + size));
    at = start + size;
  }
  return entries;
}

// Zips made to hurt whatever opens them: [what, () => zip bytes, the message expected]. `sample`: a
// castle folder, for a zip of it cut short.
export function hostileZips(sample) {
  const zeros = (n) => Buffer.alloc(n);
  return [
    ['a zip bomb whose entry inflates past what it says',
      () => makeZip([{name: 'game.txt', data: zeros(50 << 20), deflate: true, claimedBytes: 1000}]),
      /unpacks to more than the zip says/],
    ['a zip of large entries that together pass the total', () => makeZip(Array.from({length: 9}, (_, i) =>
      ({name: `img/${i}_1_n.bmp`, data: zeros(1000), deflate: true, claimedBytes: 60 << 20}))), /more than 512 MB/],
    ['a ../ name', () => makeZip([{name: '../game.txt', data: Buffer.from('x')}]), /outside its own folder/],
    ['a truncated zip', () => makeZip(castleEntries(sample)).subarray(0, 100000), /not a zip|damaged|cut short/],
    ['a 6 GB claimed entry', () => makeZip([{name: 'img/1_1_n.bmp', data: Buffer.from('x'), deflate: true,
      claimedBytes: 0xFFFFFFFF, claimedPacked: 0xFFFFFFFF}]), /larger than 4 GB/],
  ];
}
