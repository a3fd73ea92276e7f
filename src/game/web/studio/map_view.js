// The map beside the text: the 6 x 8 grid as the game reads it, each cell in its look, the start and
// every event spot marked. It is drawn from the module's reading of game.txt and says what was
// clicked; the page writes the change into the text (grid_text.js).
import {lookName} from './grid_text.js';

const facingArrows = ['▲', '◀', '▼', '▶'];  // north, west, south, east
const facingNames = ['north', 'west', 'south', 'east'];

// `on`: {cell(x, y), spot(x, y, spots), start()}.
export function createMap(parent, on) {
  const cells = [];
  for (let y = 0; y < 8; ++y) {
    for (let x = 0; x < 6; ++x) {
      const cell = document.createElement('button');
      cell.type = 'button';
      cell.className = 'cell';
      cell.dataset.x = x;
      cell.dataset.y = y;
      cell.addEventListener('click', (event) => {
        const mark = event.target.closest('[data-mark]');
        if (mark?.dataset.mark === 'spot') on.spot(x, y);
        else if (mark?.dataset.mark === 'start') on.start();
        else on.cell(x, y);
      });
      parent.append(cell);
      cells.push(cell);
    }
  }
  return {
    // `castle`: the module's reading; `chosen`: {x, y, facing} of the live view, or null.
    draw(castle, chosen) {
      for (const cell of cells) {
        const x = Number(cell.dataset.x);
        const y = Number(cell.dataset.y);
        const value = castle.grid[y][x];
        const look = value === 0 ? 'wall' : lookName(value);
        cell.dataset.look = look;
        cell.classList.toggle('chosen', !!chosen && chosen.x === x && chosen.y === y);
        const spots = castle.spots.filter((s) => s.x === x && s.y === y);
        const isStart = castle.start.x === x && castle.start.y === y;
        const parts = [];
        if (isStart) {
          parts.push(`<span data-mark="start" title="the start, facing ${facingNames[castle.start.facing] || '?'}">` +
            `${facingArrows[castle.start.facing] || '?'}</span>`);
        }
        if (spots.length) parts.push(`<span data-mark="spot" title="${spots.length} event spot${spots.length === 1 ? '' : 's'}">${spots.length}</span>`);
        cell.innerHTML = parts.join('');
        cell.title = `row ${y}, column ${x}: ${look} (${value})` + (isStart ? ', the start' : '') +
          (spots.length ? `, ${spots.length} spot${spots.length === 1 ? '' : 's'}` : '');
        cell.setAttribute('aria-label', cell.title);
      }
    },
  };
}
