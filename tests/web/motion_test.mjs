// SPDX-License-Identifier: GPL-2.0-or-later
// The page's motion in headless Chromium, on a clock that only the test moves (its animation
// frames 16 ms apart, a 62.5 Hz display): the page finds the display's rate and chooses smooth
// motion; each refresh's span follows from its frames' times, the spans tile the intro's clock,
// and the canvas is the definition's picture of that span (motion_reference), byte for byte
// sharp and within the look's tolerance crt; the same on the browser's own 60 Hz frames; the
// Motion control, ?motion= and the choice remembered pick the motion.
// Usage: node motion_test.mjs BUILD_DIR MOTION_REFERENCE NODE_MODULES; exits 77 without a browser.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { findChromium, launchChromium, serveFolder } from "./chromium.mjs";

const [buildDir, motionReference, nodeModules] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log("SKIPPED: no chromium on PATH, so the page cannot be tried in a browser");
  process.exit(77);
}

const periodMs = 1000 * 1796 / 125875;  // the VGA's retrace period
const frameMs = 16;                      // the test clock's animation frames
// look_test.mjs allows the shaders 1 level: they add in single precision and keep 8 bits
// between passes. A span's light reaches them as 8-bit colours too (the picture's texture, as
// the window's shaders take it), whose rounding can add one more where light is blended.
const crtTolerance = 2;

let browser, server;
const errors = [];
before(async () => {
  server = await serveFolder(buildDir);
  browser = await launchChromium(chromiumPath, nodeModules);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(query, viewport = { width: 800, height: 600 }) {
  const page = await browser.newPage({ viewport });
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(error.message));
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto(`${server.origin}/index.html${query}`);
  return page;
}

const state = (page) => page.evaluate(() => ({ ...window.intro }));

// The canvas of the look drawn, as RGB rows from the top.
const canvasRgb = (page) => page.evaluate(() => {
  let rgba, width, height;
  if (window.intro.look === "sharp") {
    [width, height] = [320, 200];
    rgba = document.getElementById("screen").getContext("2d").getImageData(0, 0, width, height).data;
  } else {
    const canvas = document.getElementById("crt");
    ({ width, height } = canvas);
    const gl = canvas.getContext("webgl");
    const rows = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rows);
    rgba = new Uint8Array(rows.length);
    for (let y = 0; y < height; y++) {  // GL's rows start at the bottom
      rgba.set(rows.subarray((height - 1 - y) * width * 4, (height - y) * width * 4), y * width * 4);
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let i = 0; i < width * height; i++) rgb.set(rgba.subarray(i * 4, i * 4 + 3), i * 3);
  let text = "";
  for (let at = 0; at < rgb.length; at += 0x8000) text += String.fromCharCode(...rgb.subarray(at, at + 0x8000));
  return { width, height, rgb: btoa(text) };
});

// The definition's pictures of `spans`, sharp or (with `size`) crt.
function definitionPictures(spans, size) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "intro-motion-"));
  try {
    const crt = size ? ["--crt", String(size.width), String(size.height)] : [];
    execFileSync(motionReference, [...crt, path.join(folder, "span"),
                                   ...spans.flatMap(({ begin, end }) => [String(begin), String(end)])]);
    return spans.map((_, index) => fs.readFileSync(path.join(folder, `span${index}.rgb`)));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Moves the clock to the band's motion with the motion chosen, then one animation frame at a
// time, keeping each frame's span and canvas.
async function smoothFrames(page, count) {
  for (let moved = 0; (await state(page)).made < 100; moved += frameMs) {
    assert.ok(moved < 20000, "the intro did not get going");
    await page.clock.runFor(frameMs);
  }
  const frames = [];
  while (frames.length < count) {
    const before = (await state(page)).span;
    await page.clock.runFor(frameMs);
    const now = await state(page);
    if (now.span === null || (before && now.span.to === before.to)) continue;  // nothing new drawn
    frames.push({ span: now.span, canvas: await canvasRgb(page) });
  }
  return frames;
}

// The spans come from the frames' times: each one a frame long on the intro's clock, one
// after the other with nothing left out, each the frame's times less a period, on one clock.
// The module's clock reads performance.now() to the nanosecond, a 10^-7 of a period.
const clockError = 1e-6;
function checkSpans(frames) {
  const offset = frames[0].span.begin - frames[0].span.from / periodMs;
  frames.forEach(({ span }, index) => {
    assert.ok(Math.abs(span.end - span.begin - (span.to - span.from) / periodMs) < clockError, `span ${index} length`);
    assert.ok(Math.abs(span.begin - span.from / periodMs - offset) < clockError, `span ${index} on the frames' clock`);
    if (index > 0) {
      // Follows the last, or whole frames later where a loaded machine let the reading miss
      // some: never overlapping, never a part of a frame left out.
      const length = span.end - span.begin;
      const gap = (span.begin - frames[index - 1].span.end) / length;
      assert.ok(gap > -1e-6 && Math.abs(gap - Math.round(gap)) < 1e-6, `span ${index} follows the last`);
    }
  });
}

test("at 62.5 Hz the page chooses smooth, and each refresh is the definition's picture of its span", async () => {
  const page = await open("");
  const frames = await smoothFrames(page, 8);
  const now = await state(page);
  assert.equal(now.motion, "smooth");
  assert.ok(Math.abs(now.displayHz - 1000 / frameMs) < 0.01, `display ${now.displayHz} Hz`);
  assert.equal(await page.locator("#motion").inputValue(), "smooth");
  checkSpans(frames);
  const blended = frames.filter(({ span }) => Math.floor(span.begin) !== Math.floor(span.end - 1e-12)).length;
  assert.ok(blended >= 4, `${blended} of the spans cover two pictures`);
  const want = definitionPictures(frames.map(({ span }) => span));
  frames.forEach(({ span, canvas }, index) => {
    assert.ok(Buffer.from(canvas.rgb, "base64").equals(want[index]),
              `the canvas of span ${span.begin}..${span.end} differs from the definition's`);
  });
  await page.close();
});

test("on the browser's own 60 Hz frames each refresh is the definition's picture of its span", async () => {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${server.origin}/index.html`);
  await page.waitForFunction(() => window.intro.motion === "smooth" && window.intro.made > 100);
  // Each frame's span and canvas read in the same frame, just after the page drew it.
  const frames = await page.evaluate((count) => new Promise((resolve) => {
    const screen = document.getElementById("screen").getContext("2d");
    const frames = [];
    let last = null;
    function frame() {
      const span = window.intro.span;
      if (span && span.to !== last) {
        last = span.to;
        const rgba = screen.getImageData(0, 0, 320, 200).data;
        let text = "";
        for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
        frames.push({ span: { ...span }, canvas: { rgb: btoa(text) } });
      }
      if (frames.length < count) requestAnimationFrame(frame);
      else resolve(frames);
    }
    requestAnimationFrame(frame);
  }), 6);
  await page.close();
  // Each span as long as its frame, on the intro's clock; the browser's frames themselves may
  // come slower than 60 a second on a loaded machine.
  frames.forEach(({ span }, index) => {
    assert.ok(Math.abs(span.end - span.begin - (span.to - span.from) / periodMs) < clockError,
              `span ${index} is not its frame's length`);
  });
  const want = definitionPictures(frames.map(({ span }) => span));
  frames.forEach(({ span, canvas }, index) => {
    assert.ok(Buffer.from(canvas.rgb, "base64").equals(want[index]),
              `the canvas of span ${span.begin}..${span.end} differs from the definition's`);
  });
});

test("the crt look is drawn from the span's light", async () => {
  const page = await open("?look=crt&motion=smooth", { width: 1200, height: 900 });
  const frames = await smoothFrames(page, 3);
  checkSpans(frames);
  const { width, height } = frames[0].canvas;
  const want = definitionPictures(frames.map(({ span }) => span), { width, height });
  frames.forEach(({ span, canvas }, index) => {
    const got = Buffer.from(canvas.rgb, "base64");
    assert.equal(got.length, want[index].length);
    let worst = 0, beyondOne = 0;
    for (let i = 0; i < got.length; i++) {
      const difference = Math.abs(got[i] - want[index][i]);
      worst = Math.max(worst, difference);
      if (difference > 1) beyondOne++;
    }
    console.log(`crt ${width} x ${height}, span ${span.begin.toFixed(3)}..${span.end.toFixed(3)}: ` +
                `at most ${worst} off, ${beyondOne} of ${got.length} channels more than 1`);
    assert.ok(worst <= crtTolerance, `span ${span.begin}..${span.end}: ${worst} levels off`);
  });
  await page.close();
});

test("the Motion control, ?motion= and the choice remembered pick the motion", async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const opened = async (query) => {
    const page = await context.newPage();
    await page.goto(`${server.origin}/index.html${query}`);
    await page.waitForFunction(() => window.intro.made > 5);
    return page;
  };
  let page = await opened("?motion=exact");
  assert.equal((await state(page)).motion, "exact");
  await page.getByLabel("Motion").selectOption("smooth");
  assert.equal((await state(page)).motion, "smooth");
  assert.equal(new URL(page.url()).search, "?motion=smooth", "the link follows the choice");
  await page.getByLabel("Motion").selectOption("exact");
  await page.close();
  page = await opened("");
  assert.equal((await state(page)).motion, "exact", "remembered for the next visit");
  await page.close();
  page = await opened("?motion=smooth");
  assert.equal((await state(page)).motion, "smooth", "the link wins over the remembered choice");
  await page.close();
  await context.close();
});

test("no page had an error", () => {
  assert.deepEqual(errors, []);
});
