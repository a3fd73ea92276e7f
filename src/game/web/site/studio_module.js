// The studio's WebAssembly module (brask-studio.wasm): brask-tool's check and paint, and the game's
// own reading of game.txt, on the texts in the editor. Each call passes the texts as UTF-8 bytes, as
// a desktop editor saves them, and reads the module's answer before the next call.

const encoder = new TextEncoder();

export class StudioModule {
  constructor(module) {
    this.module = module;
  }

  // Runs `call` with each of `texts` in the module's memory as (pointer, size) pairs.
  withTexts(texts, call) {
    const m = this.module;
    const placed = texts.map((text) => {
      const bytes = typeof text === 'string' ? encoder.encode(text) : text;
      const at = m._malloc(Math.max(bytes.length, 1));
      m.HEAPU8.set(bytes, at);
      return [at, bytes.length];
    });
    try {
      return call(...placed.flat());
    } finally {
      for (const [at] of placed) m._free(at);
    }
  }

  json(pointer) {
    return JSON.parse(this.module.UTF8ToString(pointer));
  }

  // check's warnings on the castle: {warnings: [{file, line, message, text}], cells, spots}.
  // `soundFiles`: the castle's sound files ("sfx/creak.ogg").
  check(game, paint, soundFiles) {
    return this.withTexts([game, paint, soundFiles.join('\n')],
      (...args) => this.json(this.module._brask_studio_check(...args)));
  }

  // What the game reads: {grid, cellLines, start: {x, y, facing, line}, spots: [...]}.
  castle(game) {
    return this.withTexts([game], (...args) => this.json(this.module._brask_studio_castle(...args)));
  }

  // paint's picture of cell (x, y) facing `facing`, or the title's when x < 0, as ImageData.
  view(game, paint, x, y, facing) {
    return this.withTexts([game, paint], (g, gs, p, ps) => {
      const at = this.module._brask_studio_view(g, gs, p, ps, x, y, facing);
      const pixels = new Uint8ClampedArray(this.module.HEAPU8.subarray(at, at + 640 * 480 * 4));
      return new ImageData(pixels, 640, 480);
    });
  }

  // The frame the game draws on arriving at (x, y) facing `facing`, the view from `picture` (the
  // author's BMP) or else paint's, as ImageData.
  frame(game, paint, picture, x, y, facing) {
    return this.withTexts([game, paint, picture || new Uint8Array(0)], (g, gs, p, ps, b, bs) => {
      const at = this.module._brask_studio_frame(g, gs, p, ps, b, bs, x, y, facing);
      return new ImageData(new Uint8ClampedArray(this.module.HEAPU8.subarray(at, at + 640 * 480 * 4)), 640, 480);
    });
  }

  // "img/6_1_n.bmp": the view picture's name in the castle.
  viewName(x, y, facing) {
    return this.module.UTF8ToString(this.module._brask_studio_view_name(x, y, facing));
  }

  // Where a cursor key ('H' up, 'P' down, 'K' left, 'M' right) takes the player: {x, y, facing}.
  move(game, at, code) {
    const packed = this.withTexts([game], (g, gs) =>
      this.module._brask_studio_move(g, gs, at.x, at.y, at.facing, code.charCodeAt(0)));
    return {x: packed & 0xFF, y: (packed >> 8) & 0xFF, facing: (packed >> 16) & 0xFF};
  }

  // Every picture paint writes but the `own` ones, and its record: [[name, bytes]].
  pictures(game, paint, own) {
    return this.withTexts([game, paint, own.join('\n')], (...args) => {
      const list = this.json(this.module._brask_studio_pictures(...args));
      const base = this.module._brask_studio_bytes();
      return list.map(({name, offset, size}) => [name, this.module.HEAPU8.slice(base + offset, base + offset + size)]);
    });
  }

  // What every castle has without bringing it: {sounds: ["sfx/die.ogg", ...], tune: "sfx/tombreel.mo3"}.
  builtIn() {
    return this.json(this.module._brask_studio_built_in());
  }

  // The names of the pictures paint draws for the castle, in its order.
  pictureNames(game) {
    return this.withTexts([game], (...args) => this.json(this.module._brask_studio_picture_names(...args)));
  }

  // The BMP file paint writes for the picture `name`, or null for a name paint draws none of.
  picture(game, paint, name) {
    return this.withTexts([game, paint, name], (...args) => {
      const at = this.module._brask_studio_picture(...args);
      const size = this.module._brask_studio_size();
      return size > 0 ? this.module.HEAPU8.slice(at, at + size) : null;
    });
  }

  // Whether `bytes`, the castle's picture `name` ("img/1_2_n.bmp"), is paint's to paint again (what
  // paint draws there from the texts, or listed in paint's record `record`, img/painted.txt's bytes),
  // by brask-tool paint's own rule; else it is the author's own.
  painted(game, paint, record, name, bytes) {
    return this.withTexts([game, paint, record, name, bytes],
      (...args) => this.module._brask_studio_painted(...args) === 1);
  }

  // The castle brask-tool new writes for a castle of that name: {game, paint, title}.
  starter(name) {
    return this.withTexts([name], (...args) => this.json(this.module._brask_studio_starter(...args)));
  }
}

export async function loadStudioModule() {
  const {default: create} = await import(/* webpackIgnore: true */ new URL('brask-studio.js', import.meta.url).href);
  return new StudioModule(await create());
}
