// SPDX-License-Identifier: GPL-2.0-or-later
// When a key typed on the page reaches the intro, in headless Chromium on a clock that only the
// test moves: Esc pressed while picture N is on the canvas is sampled in frame N, so the loop
// ends after N frames, as in the window (tests/host/live_presenter_test.cpp) and as the recorder
// makes it with --frames N.
// Usage: node key_timing.mjs BUILD_DIR STARSCROLL_BINARY NODE_MODULES; exits 77 without a browser.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";

import { findChromium, launchChromium, serveFolder } from "./chromium.mjs";
import { recordPictures, toRgba } from "./reference.mjs";

const [buildDir, introBinary, nodeModules] = process.argv.slice(2);
const skipped = 77;

const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log("SKIPPED: no chromium on PATH, so the page cannot be tried in a browser");
  process.exit(skipped);
}

let browser, server;
before(async () => {
  server = await serveFolder(buildDir);
  browser = await launchChromium(chromiumPath, nodeModules);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const state = (page) => page.evaluate(() => ({ ...window.intro }));

// Moves the page's clock (its timers, animation frames and performance.now) `step` ms at a time
// until `done(state)`; the intro and the canvas only go on as it moves.
async function runUntil(page, done, step, limit = 20000) {
  for (let moved = 0; moved < limit; moved += step) {
    const now = await state(page);
    if (done(now)) return now;
    await page.clock.runFor(step);
  }
  assert.fail(`not reached within ${limit} ms of the page's clock`);
}

test("Esc pressed while picture N is on the canvas ends the loop at frame N", async () => {
  const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  // The picture on the canvas is one picture: the exact motion.
  await page.goto(`${server.origin}/index.html?motion=exact`);

  // Far enough in for the band to move, then, a millisecond at a time, the first moment the
  // newest picture is the one on the canvas: the intro waits for that picture's retrace.
  await runUntil(page, (now) => now.made >= 40, 5);
  const shown = await runUntil(page, (now) => now.shown === now.made, 1);
  const number = shown.shown;

  const reference = recordPictures(introBinary, number);
  const canvas = await page.evaluate(() => Array.from(
    document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data));
  assert.ok(Buffer.from(canvas).equals(toRgba(reference.pictures[number])),
            `the canvas shows the recorder's picture ${number}`);

  await page.keyboard.down("Escape");
  await runUntil(page, (now) => now.made > number + 2, 5);
  await page.keyboard.up("Escape");
  const end = await runUntil(page, (now) => now.ended !== null, 20);
  assert.equal(end.ended, 0);
  assert.equal(end.made, reference.pictures.length - 1,
               `pressed over picture ${number}: the recorder's pictures with --frames ${number}`);
  await page.close();
});
