// SPDX-License-Identifier: GPL-2.0-or-later
// The module under node against the native recorder: the same frames give the same pictures,
// Esc reaches the keyboard latch through the page's key queue, bad settings are refused, and the
// preview image is the recorder's still.
// Usage: node node_test.mjs BUILD_DIR STARSCROLL_BINARY REFERENCE_FOLDER REFERENCE_FRAMES, the last
// two the tests' shared reference recording and its frames.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

import { runModule, widen } from "./module.mjs";
import { readIndexedPng, readPictures, recordPictures, toRgba } from "./reference.mjs";

const [buildDir, introBinary, referenceFolder, referenceFrames] = process.argv.slice(2);
const escape = 1, escapeRelease = 129;
const fade = 64;

const references = new Map([[Number(referenceFrames), {
  pictures: readPictures(referenceFolder),
  stdout: fs.readFileSync(path.join(referenceFolder, "stdout")),
}]]);
function reference(frames) {
  if (!references.has(frames)) references.set(frames, recordPictures(introBinary, frames));
  return references.get(frames);
}

// Every picture of the run equals the recorder's: the frame buffer, the palette and the RGBA.
function assertSamePictures(run, frames) {
  const { pictures, stdout } = reference(frames);
  assert.equal(run.pictures.length, pictures.length, "number of pictures");
  for (let number = 1; number < pictures.length; number++) {
    const ours = run.pictures[number], theirs = pictures[number];
    assert.equal(ours.number, number);
    assert.ok(ours.pixels.equals(theirs.indexes), `picture ${number}: frame buffer differs`);
    // The recorder's palette runs as far as the highest index the picture uses.
    let highest = 0;
    for (const index of ours.pixels) highest = Math.max(highest, index);
    assert.ok(Buffer.from(ours.dac.map(widen)).subarray(0, (highest + 1) * 3).equals(theirs.palette),
              `picture ${number}: palette differs`);
    for (let i = 0; i < ours.pixels.length; i++) {
      const at = ours.pixels[i] * 3;
      if (ours.rgba[i * 4] !== theirs.palette[at] || ours.rgba[i * 4 + 1] !== theirs.palette[at + 1] ||
          ours.rgba[i * 4 + 2] !== theirs.palette[at + 2] || ours.rgba[i * 4 + 3] !== 255) {
        assert.fail(`picture ${number}: RGBA of pixel ${i} differs`);
      }
    }
  }
  assert.equal(run.console, stdout.toString("latin1"));
}

test("an unpaced run shows the recorder's pictures byte for byte, then the credit", async () => {
  const run = await runModule(buildDir, ["--unpaced", "--frames=100"]);
  assertSamePictures(run, 100);
  assert.equal(run.pictures.length - 1, 100 + fade);
  assert.deepEqual(run.modes, [0x13, 0x03]);
  assert.equal(run.console, "\r\nCode by Tolvane.\r\n");
  assert.equal(run.code, 0);
  assert.deepEqual(run.errors, []);
});

test("Esc typed on the page ends the loop only when the frame's sample sees it pressed", async (t) => {
  const cases = [
    { name: "pressed at picture 100", keys: { 100: [escape] }, frames: 100 },
    { name: "tapped within one frame, then pressed", keys: { 50: [escape, escapeRelease], 100: [escape] },
      frames: 100 },
    { name: "pressed, released a frame later", keys: { 60: [escape], 61: [escapeRelease] }, frames: 60 },
    { name: "released first, then pressed", keys: { 30: [escapeRelease], 100: [escape] }, frames: 100 },
  ];
  for (const { name, keys, frames } of cases) {
    await t.test(name, async () => {
      const run = await runModule(buildDir, ["--unpaced"], { onPicture: (n) => keys[n] ?? [] });
      assertSamePictures(run, frames);
    });
  }
});

test("a paced run held at a picture goes on from there when the page lets it", async () => {
  let heldPolls = 0, released = false;
  const run = await runModule(buildDir, ["--frames=30", "--hold=10"], {
    holding(number) {
      assert.equal(number, 10);
      if (++heldPolls === 5) released = true;
      return !released;
    },
  });
  assert.equal(heldPolls, 5);
  assertSamePictures(run, 30);
  assert.equal(run.code, 0);
});

test("settings the module does not understand end it with one line and status 2", async (t) => {
  for (const settings of [["--frames=0"], ["--frames=ten"], ["--hold"], ["--hold=-1"], ["--speed=2"]]) {
    await t.test(settings.join(" "), async () => {
      const run = await runModule(buildDir, settings);
      assert.equal(run.code, 2);
      assert.equal(run.pictures.length, 1);
      assert.equal(run.errors.length, 1);
      assert.match(run.errors[0], /^starscroll: /);
    });
  }
});

// The program's parser with its table of options (about 29 KB, a third of it the options' texts)
// and smooth motion (about 7 KB) came in over the earlier 100 KB.
test("the page is three files that weigh under 150 KB together, beside its preview image", () => {
  assert.deepEqual(fs.readdirSync(buildDir).sort(), ["index.html", "intro.js", "intro.wasm", "preview.png"]);
  const bytes = ["index.html", "intro.js", "intro.wasm"]
    .reduce((sum, name) => sum + fs.statSync(path.join(buildDir, name)).size, 0);
  assert.ok(bytes < 150 * 1024, `${bytes} bytes`);
});

test("the preview image has the pixels of the recorder's still of the same picture", () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "intro-web-preview-"));
  try {
    const still = path.join(folder, "shot.png");
    execFileSync(introBinary, ["--quiet", "--record", still, "--frames", "160", "--scale", "5"]);
    const recorded = readIndexedPng(fs.readFileSync(still));
    const preview = readIndexedPng(fs.readFileSync(path.join(buildDir, "preview.png")));
    assert.deepEqual([preview.width, preview.height], [recorded.width, recorded.height]);
    assert.ok(toRgba(preview).equals(toRgba(recorded)), "the preview's pixels differ");
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
