// Opening a castle link in the player's page: the parts read from the fragment and the title painted
// and shown at once, with the studio's module (brask-tool paint's own code); every other picture is
// painted when the game first reads it (castle.js, installLinkedCastle).
import {LinkError, partsOfFragment} from './castle_link.js';
import {loadStudioModule} from './studio_module.js';

// The castle `fragment` holds, or null when it holds none: {texts: [[name, bytes]] of game.txt and
// paint.txt, pictures: the names of the pictures paint draws for it, paint(name): one of them as
// paint's BMP file}. `showTitle(imageData)` gets the title picture as soon as it is painted. Throws a
// LinkError with the page's message for a link that cannot be used.
export async function castleOfLink(fragment, showTitle) {
  // The module loads while the link unpacks.
  const loading = loadStudioModule();
  loading.catch(() => {});
  const parts = await partsOfFragment(fragment);
  if (!parts) return null;
  const studio = await loading;
  const {grid, start} = studio.castle(parts.game);
  if (!(grid[start.y]?.[start.x]) || start.facing < 0 || start.facing > 3) {
    throw new LinkError(`This castle link's castle cannot be played: its start (row ${start.y}, column ${start.x}, ` +
      `facing ${start.facing}) is not a walkable cell with a facing of 0 to 3.`);
  }
  showTitle(studio.view(parts.game, parts.paint, -1, 0, 0));
  return {
    texts: [['game.txt', parts.game], ['paint.txt', parts.paint]],
    pictures: studio.pictureNames(parts.game),
    paint: (name) => studio.picture(parts.game, parts.paint, name),
  };
}
