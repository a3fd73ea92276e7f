// A castle as a link: its name, game.txt and paint.txt in the address's fragment (which never
// reaches a server), "#castle=" and then the parts deflated (raw deflate) and written in base64url.
// The parts, each its length (7 bits a byte, low first, the high bit saying more follow) and its
// bytes, after a version byte. A castle whose pictures are all painted and whose sounds are built in
// is whole with these: the page paints the rest. Links come from strangers: every limit below is
// held before the next step is taken.

export const linkField = 'castle=';
const version = 1;
// The longest fragment read at all, and the most its parts may inflate to: a castle's texts are a
// few kilobytes.
export const largestFragment = 64 * 1024;
export const largestParts = 256 * 1024;
// Past this many characters chat programs cut a link.
export const longLink = 8000;

// A link that cannot be used; its message is the page's words for it.
export class LinkError extends Error {
  get name() { return 'LinkError'; }
}

const encoder = new TextEncoder();

function base64url(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) {
    throw new LinkError('This castle link is damaged: it holds characters a castle link never has.');
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - text.length % 4) % 4));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function deflated(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// The inflated bytes, never more than `limit` kept: a deflate bomb stops there.
async function inflated(bytes, limit) {
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        throw new LinkError(`This castle link unpacks to more than ${limit / 1024} KB; a castle's texts are far smaller.`);
      }
      parts.push(value);
    }
  } catch (error) {
    reader.cancel().catch(() => {});
    if (error instanceof LinkError) throw error;
    throw new LinkError('This castle link is damaged: it does not unpack.');
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

function pushLength(out, n) {
  do {
    out.push((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    n >>>= 7;
  } while (n > 0);
}

// The parts as bytes: {name, game, paint}, each a string (written as UTF-8) or bytes.
export function packParts(parts) {
  const out = [version];
  const chunks = [];
  for (const part of [parts.name, parts.game, parts.paint]) {
    const bytes = typeof part === 'string' ? encoder.encode(part) : part;
    const head = [];
    pushLength(head, bytes.length);
    chunks.push(Uint8Array.from(head), bytes);
  }
  const total = 1 + chunks.reduce((sum, c) => sum + c.length, 0);
  const packed = new Uint8Array(total);
  packed.set(out, 0);
  let at = 1;
  for (const chunk of chunks) {
    packed.set(chunk, at);
    at += chunk.length;
  }
  return packed;
}

// {name, game, paint} as bytes; throws a LinkError for anything but exactly three whole parts.
export function unpackParts(bytes) {
  const damaged = () => new LinkError('This castle link is damaged: its parts do not fit together.');
  if (bytes[0] !== version) throw new LinkError('This castle link is of a kind this page does not know.');
  let at = 1;
  const parts = [];
  for (let i = 0; i < 3; ++i) {
    let length = 0;
    for (let shift = 0; ; shift += 7) {
      if (at >= bytes.length || shift > 21) throw damaged();
      const byte = bytes[at++];
      length += (byte & 0x7F) * 2 ** shift;
      if (!(byte & 0x80)) break;
    }
    if (length > bytes.length - at) throw damaged();
    parts.push(bytes.subarray(at, at + length));
    at += length;
  }
  if (at !== bytes.length) throw damaged();
  const [name, game, paint] = parts;
  if (game.length === 0) throw new LinkError('This castle link holds no game.txt.');
  return {name, game, paint};
}

// "castle=..." for the parts.
export async function castleFragment(parts) {
  return linkField + base64url(await deflated(packParts(parts)));
}

// The parts a fragment ("#castle=..." or "castle=...") holds, as bytes; null when it names no
// castle. Throws a LinkError with the page's message for a link that cannot be used.
export async function partsOfFragment(fragment) {
  const text = fragment.startsWith('#') ? fragment.slice(1) : fragment;
  if (!text.startsWith(linkField)) return null;
  if (text.length > largestFragment) {
    throw new LinkError(`This castle link is longer than ${largestFragment / 1024} KB; a castle's link is far shorter.`);
  }
  return unpackParts(await inflated(fromBase64url(text.slice(linkField.length)), largestParts));
}
