// A castle the author opens, a zip or a folder: read by the player page's own bounded zip reader
// (castle.js, with the game's zip plan), so that the studio refuses exactly what the page refuses.
// Its texts become the castle's; of its other files, those paint would not write as they are (paint's
// own rule, as brask-tool paint judges a picture before painting over it) are kept as the author's
// own, and the built-in sounds and tune, which every castle gets again on export, are left out.
/* global castleFiles, readPickedZip, zipOfFolder */
import {builtInFiles} from './castle_export.js';

const decoder = new TextDecoder();

class OpenError extends Error {}
export {OpenError};

function sameBytes(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// {name, game, paint, own: [[name, bytes]]} from the castle's files ([[name, bytes]]). A castle with no
// paint.txt gets an empty one: paint then draws no marks and the default title, and each picture that
// is not exactly that is the author's, kept as it is. That is what its author expects: a castle
// made without paint.txt has pictures drawn by hand, and none of them may be lost to paint.
async function castleOfFiles(studio, name, files) {
  const byName = new Map(files);
  const bytesOf = (file) => byName.get(file);
  if (!bytesOf('game.txt')) throw new OpenError(`${name} holds no game.txt, so it is no castle.`);
  const game = decoder.decode(bytesOf('game.txt'));
  const paint = bytesOf('paint.txt') ? decoder.decode(bytesOf('paint.txt')) : '';
  const record = bytesOf('img/painted.txt') || new Uint8Array(0);
  const builtIn = new Map(await builtInFiles(studio.builtIn()));
  const own = [];
  for (const [file, bytes] of files) {
    if (file === 'game.txt' || file === 'paint.txt' || file === 'img/painted.txt') continue;
    const paints = file.startsWith('img/') ? studio.painted(game, paint, record, file, bytes)
      : builtIn.has(file) && sameBytes(builtIn.get(file), bytes);
    if (!paints) own.push([file, bytes]);
  }
  return {name, game, paint, own};
}

// The castle's name from its zip's or folder's name.
function nameOf(fileName) {
  return fileName.replace(/\.zip$/i, '').trim() || 'castle';
}

// A zip file: the castle it holds. Throws the page's CastleError (its message) or an OpenError.
export async function castleOfZip(studio, file) {
  const zip = await readPickedZip(file);
  return castleOfFiles(studio, nameOf(file.name), await castleFiles(studio.module, zip));
}

// A folder's files ([[path inside, File]]), as the page takes them.
export async function castleOfFolder(studio, files) {
  const zip = await zipOfFolder(files);
  const top = files[0]?.[0].split('/')[0] || 'castle';
  return castleOfFiles(studio, nameOf(files.every(([path]) => path.includes('/')) ? top : 'castle'),
    await castleFiles(studio.module, zip));
}
