// The map writes into game.txt's text, never beside it: a cell's look is the number the game reads
// for it, replaced where it stands. Pure functions over the text and the module's reading of it.

// The looks a click cycles through, in order, with the number game.txt gives each.
export const looks = [
  {value: 0, name: 'wall'},
  {value: 1, name: 'stone'},
  {value: 2, name: 'brick'},
  {value: 3, name: 'moss'},
  {value: 4, name: 'wood'},
];

// The look after `value`'s; a number of no look of its own (the game walks any non-zero cell, and
// paint draws it as stone) goes on to the wall.
export function nextLook(value) {
  const at = looks.findIndex((look) => look.value === value);
  return looks[(at + 1) % looks.length].value;
}

export function lookName(value) {
  return (looks.find((look) => look.value === value) || looks[1]).name;
}

// [start, end) of each number field on one line, as the game's reader splits it: blanks before a
// field are skipped, a field ends at a comma, a blank or the line's end; after the blanks that follow
// it, a comma is consumed with it, and anything else begins the next field.
export function numberFields(line) {
  const fields = [];
  const blank = (c) => c === ' ' || c === '\t';
  const ends = (c) => c === ',' || c === '\r' || blank(c);
  let at = 0;
  for (;;) {
    while (at < line.length && blank(line[at])) ++at;
    const start = at;
    while (at < line.length && !ends(line[at])) ++at;
    fields.push([start, at]);
    while (at < line.length && blank(line[at])) ++at;
    if (line[at] === ',') ++at;
    else if (at >= line.length || line[at] === '\r') return fields;
  }
}

// [start, end) of each line of `text` (1-based lines: index 0 is line 1), LF-separated.
function lineRanges(text) {
  const ranges = [];
  let start = 0;
  for (;;) {
    const end = text.indexOf('\n', start);
    if (end < 0) {
      ranges.push([start, text.length]);
      return ranges;
    }
    ranges.push([start, end]);
    start = end + 1;
  }
}

// Where cell (x, y)'s value stands in `text`: [start, end), or null when its line does not hold it
// as a plain field. `castle.cellLines` is the module's reading of the same text.
export function cellField(text, castle, x, y) {
  const line = castle.cellLines[y][x];
  // Cells read before this one from the same line: this one is the next field there.
  let before = 0;
  for (let i = 0; i < y * 6 + x; ++i) {
    if (castle.cellLines[Math.floor(i / 6)][i % 6] === line) ++before;
  }
  const range = lineRanges(text)[line - 1];
  if (!range) return null;
  const field = numberFields(text.slice(range[0], range[1]))[before];
  if (!field) return null;
  return [range[0] + field[0], range[0] + field[1]];
}

// The text with cell (x, y) set to `value`, or null when its place cannot be found.
export function withCellValue(text, castle, x, y, value) {
  const field = cellField(text, castle, x, y);
  if (!field) return null;
  return text.slice(0, field[0]) + String(value) + text.slice(field[1]);
}
