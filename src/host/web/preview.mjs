// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the page's preview image (what a link to it shows) while the page is built: the page's
// own module run under node to picture N, drawn 4:3 with square pixels as the recorder's
// `--record shot.png --scale S` draws it, written as an 8-bit indexed PNG.
// Usage: node preview.mjs SITE_DIR PICTURE_NUMBER SCALE OUT.png
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import zlib from "node:zlib";

const width = 320, height = 200;

// The module's picture `wanted` (its palette indexes and their colours as the page shows them).
function modulePicture(siteDir, wanted) {
  const createIntro = createRequire(import.meta.url)(path.join(siteDir, "intro.js"));
  return new Promise((resolve, reject) => {
    let kept = null;
    createIntro({
      wasmBinary: fs.readFileSync(path.join(siteDir, "intro.wasm")),
      // Esc at the wanted picture, so the run ends after the fade; as fast as it goes.
      arguments: ["--unpaced", `--frames=${wanted}`],
      quit: (status, exit) => { throw exit; },
      print: () => {},
      printErr: (line) => console.error(line),
      host: {
        picture(number, pixels, dac, rgba) {
          if (number === wanted) kept = { pixels: Uint8Array.from(pixels), rgba: Uint8Array.from(rgba) };
        },
        takeScanCode: () => -1,
        videoMode: () => {},
        holding: () => false,
        ended(code) {
          if (code !== 0 || kept === null) reject(new Error(`the module ended with ${code} before picture ${wanted}`));
          else resolve(kept);
        },
      },
    }).catch(reject);
  });
}

// Each index's colour as the module drew it, as far as the highest index in use.
function palette({ pixels, rgba }) {
  const highest = pixels.reduce((most, index) => Math.max(most, index), 0);
  const colours = Buffer.alloc((highest + 1) * 3);
  pixels.forEach((index, at) => {
    colours[index * 3] = rgba[at * 4];
    colours[index * 3 + 1] = rgba[at * 4 + 1];
    colours[index * 3 + 2] = rgba[at * 4 + 2];
  });
  return colours;
}

// 320S x 240S: each pixel S columns wide, each row the picture's row under its middle, so the
// 200 rows are repeated as evenly as possible; rows unfiltered.
function squareRows(pixels, scale) {
  const outWidth = width * scale, outHeight = height * 6 / 5 * scale;
  const rows = Buffer.alloc((outWidth + 1) * outHeight);
  for (let y = 0; y < outHeight; y++) {
    const source = Math.floor((2 * y + 1) * height / (2 * outHeight));
    const at = y * (outWidth + 1) + 1;  // after the filter byte, 0
    for (let x = 0; x < outWidth; x++) rows[at + x] = pixels[source * width + Math.floor(x / scale)];
  }
  return { outWidth, outHeight, rows };
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const typed = Buffer.concat([Buffer.from(type, "latin1"), body]);
  const length = Buffer.alloc(4), crc = Buffer.alloc(4);
  length.writeUInt32BE(body.length);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

function indexedPng(picture, scale) {
  const { outWidth, outHeight, rows } = squareRows(picture.pixels, scale);
  const header = Buffer.alloc(13);
  header.writeUInt32BE(outWidth, 0);
  header.writeUInt32BE(outHeight, 4);
  header[8] = 8;  // bits a sample
  header[9] = 3;  // indexed colour
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("PLTE", palette(picture)),
    chunk("IDAT", zlib.deflateSync(rows, { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const [siteDir, number, scaleText, out] = process.argv.slice(2);
const wanted = Number(number), scale = Number(scaleText);
if (!out || !(wanted >= 1) || !(scale >= 1)) {
  console.error("usage: node preview.mjs SITE_DIR PICTURE_NUMBER SCALE OUT.png");
  process.exit(2);
}
try {
  fs.writeFileSync(`${out}.new`, indexedPng(await modulePicture(siteDir, wanted), scale));
  fs.renameSync(`${out}.new`, out);
} catch (error) {
  console.error(`preview.mjs: ${error.message}`);
  process.exit(1);
}
