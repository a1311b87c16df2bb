// SPDX-License-Identifier: GPL-2.0-or-later
// The native recorder's pictures as the web tests compare against: the built `starscroll --record`
// run for a number of frames, each PNG read back into its palette indexes and its palette.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

// An 8-bit indexed PNG as the recorder writes it (rows unfiltered).
export function readIndexedPng(bytes) {
  let width = 0, height = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString("latin1", at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error("not an 8-bit indexed PNG");
    } else if (type === "PLTE") {
      palette = Buffer.from(body);
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const rows = zlib.inflateSync(Buffer.concat(data));
  const indexes = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width + 1);
    if (rows[row] !== 0) throw new Error(`row ${y} uses PNG filter ${rows[row]}`);
    rows.copy(indexes, y * width, row + 1, row + 1 + width);
  }
  return { width, height, indexes, palette };
}

// RGBA as a canvas holds it: every index looked up in the 8-bit palette, opaque.
export function toRgba({ indexes, palette }) {
  const rgba = Buffer.alloc(indexes.length * 4);
  indexes.forEach((index, i) => {
    palette.copy(rgba, i * 4, index * 3, index * 3 + 3);
    rgba[i * 4 + 3] = 255;
  });
  return rgba;
}

// The PNG pictures of a folder, in the order of their names, numbered from 1 (entry 0 is empty).
export function readPictures(folder) {
  const names = fs.readdirSync(folder).filter((name) => name.endsWith(".png")).sort();
  return [null, ...names.map((name) => readIndexedPng(fs.readFileSync(path.join(folder, name))))];
}

// Runs the recorder for `frames` loop frames; returns its pictures and what it printed.
export function recordPictures(introBinary, frames) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "intro-web-reference-"));
  try {
    const stdout = execFileSync(introBinary,
      ["--record", path.join(folder, "f%05d.png"), "--frames", String(frames)]);
    return { pictures: readPictures(folder), stdout };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}
