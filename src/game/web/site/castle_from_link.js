// Opening a castle link in the player's page: the parts read from the fragment, the title painted
// first and shown at once, then every other picture paint draws for the castle, with the studio's
// module (brask-tool paint's own code). The game then gets them as any castle's files, through the
// zip reader every castle goes through.
import {LinkError, partsOfFragment} from './castle_link.js';
import {loadStudioModule} from './studio_module.js';

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));

// [[name, bytes]] of the castle `fragment` holds, or null when it holds none. `showTitle(imageData)`
// gets the title picture as soon as it is painted. Throws a LinkError with the page's message for a
// link that cannot be used.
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
  // The title reaches the screen before the rest is painted.
  await nextFrame();
  const pictures = studio.pictures(parts.game, parts.paint, []);
  return [['game.txt', parts.game], ['paint.txt', parts.paint], ...pictures];
}
