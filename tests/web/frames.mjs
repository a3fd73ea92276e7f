// The Linux build's frames for a walk, and how a canvas frame differs from one: for the tests that
// play the page by other means than keys (touch, gamepads) and compare every frame.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Pixels that differ between two RGBA frames of 640 x 480, with the first one's place.
export function frameDifference(a, b) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) {
      if (first < 0) first = i / 4;
      ++count;
    }
  }
  return {count, first: first < 0 ? null : {x: first % 640, y: Math.floor(first / 640)}};
}

// The Linux build's frames (the title, then one after each key code as the X11 build posts it),
// from BRASK_WEB_REFERENCE playing BRASK_CASTLE: an array of RGBA buffers.
export function referenceFrames(codes) {
  const program = process.env.BRASK_WEB_REFERENCE;
  const castle = process.env.BRASK_CASTLE;
  if (!program || !castle) throw new Error('BRASK_WEB_REFERENCE and BRASK_CASTLE must be set');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brask-frames-'));
  try {
    execFileSync(program, [castle, folder, ...codes.map(String)], {stdio: 'inherit'});
    return [0, ...codes.keys()].map((_, i) => fs.readFileSync(path.join(folder, `${i}.rgba`)));
  } finally {
    fs.rmSync(folder, {recursive: true, force: true});
  }
}

// Asserts that one frame is another, saying how many pixels differ and where the first is, with
// both colours there (a byte-by-byte diff of two 1.2 MB frames would be millions of lines).
export function assertSameFrame(assert, seen, expected, what) {
  const diff = frameDifference(seen, expected);
  if (diff.count === 0) return;
  const at = (diff.first.y * 640 + diff.first.x) * 4;
  const colour = (frame) => `(${[...frame.subarray(at, at + 3)].join(',')})`;
  assert.fail(`${what}: ${diff.count} pixels differ, the first at ${diff.first.x},${diff.first.y}: ` +
    `${colour(seen)} where ${colour(expected)} was expected`);
}

// Asserts frame for frame that `seen` is `expected`, naming the step that differs.
export function assertSameFrames(assert, seen, expected, names) {
  assert.equal(seen.length, expected.length);
  for (let i = 0; i < seen.length; ++i) {
    const diff = frameDifference(seen[i], expected[i]);
    assert.equal(diff.count, 0, `frame ${i} (${i === 0 ? 'title' : names[i - 1]}): ${diff.count} pixels differ, first at ${JSON.stringify(diff.first)}`);
  }
  // A walk that showed one picture throughout proves nothing.
  assert.ok(new Set(seen.map((frame) => frame.toString('base64'))).size >= 4, 'the walk shows different views');
}
