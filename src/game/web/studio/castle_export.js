// A castle as the files a castle folder holds: game.txt and paint.txt, every picture paint writes
// (but the author's own, which go in as they are) with paint's record of them, the author's own
// sounds, and the built-in sounds and tune that every new castle gets. The zip that holds them plays
// in the desktop game (brask DIR.zip) and in the page (?castle=).

const encoder = new TextEncoder();

// The built-in sound and tune files, from beside this script (the build puts them there).
export async function builtInFiles(builtIn) {
  const names = [...builtIn.sounds, builtIn.tune];
  return Promise.all(names.map(async (name) => {
    const response = await fetch(new URL(name.slice(name.lastIndexOf('/') + 1), import.meta.url));
    if (!response.ok) throw new Error(`${name} could not be loaded (${response.status})`);
    return [name, new Uint8Array(await response.arrayBuffer())];
  }));
}

// [[castle-relative name, bytes]] of the whole castle; `own` are the author's files.
export async function castleFolder(studio, record, own) {
  const ownNames = own.map(([name]) => name);
  const painted = studio.pictures(record.game, record.paint, ownNames.filter((name) => name.startsWith('img/')));
  const builtIn = (await builtInFiles(studio.builtIn())).filter(([name]) => !ownNames.includes(name));
  return [['game.txt', encoder.encode(record.game)], ['paint.txt', encoder.encode(record.paint)],
    ...painted, ...own, ...builtIn];
}

// The castle as a zip's bytes (the player page's own zip writer, castle.js).
export async function castleZip(studio, record, own) {
  const folder = await castleFolder(studio, record, own);
  return zipOfFolder(folder.map(([name, bytes]) => [name, new Blob([bytes])]));  // eslint-disable-line no-undef
}

// A file name for the castle's zip: its name, in letters, digits, "-" and "_".
export function zipName(name) {
  return (name.trim().replace(/[^A-Za-z0-9_-]+/g, '-').replace(/^-+|-+$/g, '') || 'castle') + '.zip';
}
