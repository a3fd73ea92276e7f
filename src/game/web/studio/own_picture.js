// An author's own picture for a view: a PNG, JPEG or BMP as the browser decodes it, brought to
// 640 x 480 (scaled to that size, or cropped to fill it keeping its shape) and stored as the 24-bit
// BMP the game reads.

export const pictureWidth = 640;
export const pictureHeight = 480;

// A 24-bit BMP of RGBA pixels: bottom-up rows of blue, green, red, each row padded to 4 bytes.
export function bmp24(rgba, width, height) {
  const rowBytes = Math.ceil(width * 3 / 4) * 4;
  const file = new Uint8Array(54 + rowBytes * height);
  const view = new DataView(file.buffer);
  file[0] = 0x42;
  file[1] = 0x4D;
  view.setUint32(2, file.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  view.setUint32(34, rowBytes * height, true);
  view.setInt32(38, 2835, true);
  view.setInt32(42, 2835, true);
  for (let y = 0; y < height; ++y) {
    let out = 54 + (height - 1 - y) * rowBytes;
    for (let x = 0; x < width; ++x) {
      const at = (y * width + x) * 4;
      file[out++] = rgba[at + 2];
      file[out++] = rgba[at + 1];
      file[out++] = rgba[at];
    }
  }
  return file;
}

// Where a picture of `width` x `height` goes on the 640 x 480 canvas: `fit` 'scale' stretches it to
// the whole canvas, 'crop' keeps its shape and covers the canvas, cutting the overflow evenly.
export function placement(width, height, fit) {
  if (fit === 'scale') return {x: 0, y: 0, width: pictureWidth, height: pictureHeight};
  const factor = Math.max(pictureWidth / width, pictureHeight / height);
  const w = width * factor;
  const h = height * factor;
  return {x: (pictureWidth - w) / 2, y: (pictureHeight - h) / 2, width: w, height: h};
}

// The file (a Blob) as the game's BMP; throws when the browser cannot decode it.
export async function ownPictureBmp(file, fit) {
  const bitmap = await createImageBitmap(file);
  const canvas = document.createElement('canvas');
  canvas.width = pictureWidth;
  canvas.height = pictureHeight;
  const context = canvas.getContext('2d');
  context.fillStyle = '#000';
  context.fillRect(0, 0, pictureWidth, pictureHeight);
  const at = placement(bitmap.width, bitmap.height, fit);
  context.drawImage(bitmap, at.x, at.y, at.width, at.height);
  bitmap.close();
  return bmp24(context.getImageData(0, 0, pictureWidth, pictureHeight).data, pictureWidth, pictureHeight);
}
