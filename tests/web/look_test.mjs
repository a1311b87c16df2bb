// SPDX-License-Identifier: GPL-2.0-or-later
// The page's looks in headless Chromium: the CRT look drawn through WebGL agrees with the look's
// model (crt_reference) at three canvas sizes, and in bands of rows; the control, ?look= and the remembered choice
// pick the look; a browser without WebGL keeps the sharp canvas and says why, and so does one
// whose context was lost, until it comes back.
// Usage: node look_test.mjs BUILD_DIR STARSCROLL_BINARY CRT_REFERENCE NODE_MODULES; 77 without a browser.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, test } from "node:test";

import { findChromium, launchChromium, serveFolder } from "./chromium.mjs";
import { recordPictures, toRgba } from "./reference.mjs";

const [buildDir, introBinary, crtReference, nodeModules] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log("SKIPPED: no chromium on PATH, so the page cannot be tried in a browser");
  process.exit(77);
}

// The picture the page holds when asked for reduced motion, which every case here looks at.
const still = 160;
// The most a WebGL channel may differ from the model's, in 8-bit levels: the GPU adds in single
// precision and keeps the glow and each column's light in a row in 8-bit textures between the
// passes, which together can put a colour on the other side of a level's rounding edge, never
// further.
const tolerance = 1;

let browser, server;
const errors = [];  // console errors and page errors of every page
before(async () => {
  server = await serveFolder(buildDir);
  browser = await launchChromium(chromiumPath, nodeModules);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(context, query) {
  const page = await context.newPage();
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${server.origin}/index.html${query}`);
  await page.waitForFunction((n) => window.intro.shown === n, still);
  return page;
}

// The look drawn, which canvas shows, and what the control says.
const shown = (page) => page.evaluate(() => ({
  look: window.intro.look,
  sharp: !document.getElementById("screen").hidden,
  crt: !document.getElementById("crt").hidden,
  control: document.getElementById("look").value,
}));

// The CRT canvas as RGB rows from the top, and its size in device pixels, once it has been
// drawn at that size.
async function readCrt(page) {
  return page.evaluate(async () => {
    const canvas = document.getElementById("crt");
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await frame();
    await frame();
    const { width, height } = canvas;
    const gl = canvas.getContext("webgl");
    const rgba = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
    const rgb = new Uint8Array(width * height * 3);
    for (let y = 0; y < height; y++) {
      const from = (height - 1 - y) * width * 4;  // GL's rows start at the bottom
      for (let x = 0; x < width; x++) {
        rgb.set(rgba.subarray(from + x * 4, from + x * 4 + 3), (y * width + x) * 3);
      }
    }
    let text = "";
    for (let at = 0; at < rgb.length; at += 0x8000) {
      text += String.fromCharCode(...rgb.subarray(at, at + 0x8000));
    }
    return { width, height, rgb: btoa(text) };
  });
}

function modelPicture(width, height) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "intro-crt-"));
  try {
    const file = path.join(folder, "crt.rgb");
    execFileSync(crtReference, [String(still), String(width), String(height), file]);
    return fs.readFileSync(file);
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The page's CRT canvas at one size against the model's colours at the size it was drawn;
// with `textureRows`, as in a browser whose textures can have no more rows than that.
async function compareWithModel({ on, viewport, expect, textureRows }) {
  const context = await on.newContext({ viewport, reducedMotion: "reduce" });
  if (textureRows) {
    await context.addInitScript((rows) => {
      const real = WebGLRenderingContext.prototype.getParameter;
      WebGLRenderingContext.prototype.getParameter = function (name) {
        return name === this.MAX_TEXTURE_SIZE ? rows : real.call(this, name);
      };
    }, textureRows);
  }
  try {
    const page = await open(context, "?look=crt");
    assert.deepEqual(await shown(page), { look: "crt", sharp: false, crt: true, control: "crt" });
    const drawn = await readCrt(page);
    const where = `${drawn.width} x ${drawn.height}`;
    if (expect) assert.deepEqual([drawn.width, drawn.height], expect, "one pixel a device pixel");
    const got = Buffer.from(drawn.rgb, "base64");
    const want = modelPicture(drawn.width, drawn.height);
    assert.equal(got.length, want.length, where);
    let worst = 0, worstAt = 0, off = 0;
    for (let i = 0; i < want.length; i++) {
      const difference = Math.abs(got[i] - want[i]);
      if (difference > 0) off++;
      if (difference > worst) [worst, worstAt] = [difference, i];
    }
    const pixel = Math.floor(worstAt / 3);
    console.log(`${where}: ${off} of ${want.length} channels differ, at most by ${worst}`);
    assert.ok(worst <= tolerance, `${where}: ${worst} levels off at (${pixel % drawn.width}, ` +
              `${Math.floor(pixel / drawn.width)}): ${got[worstAt]} for ${want[worstAt]}`);
  } finally {
    await context.close();
  }
}

test("the CRT look through WebGL agrees with the look's model at three sizes", async () => {
  // A display of two device pixels a CSS pixel (emulated ones are not seen by the canvas's
  // device pixel box, so this browser's display is made so).
  const sharpDisplay = await launchChromium(chromiumPath, nodeModules, ["--force-device-scale-factor=2"]);
  try {
    await compareWithModel({ on: sharpDisplay, viewport: { width: 480, height: 360 }, expect: [960, 720] });
    await compareWithModel({ on: browser, viewport: { width: 1440, height: 1080 }, expect: [1440, 1080] });
    // Full strength, in a box that is not quite 4:3.
    await compareWithModel({ on: browser, viewport: { width: 1601, height: 1201 } });
    // In bands of rows, the last one shorter, where the beams show in part.
    await compareWithModel({ on: browser, viewport: { width: 1200, height: 900 }, expect: [1200, 900],
                             textureRows: 256 });
  } finally {
    await sharpDisplay.close();
  }
});

test("the control, ?look= and the choice remembered pick the look", async () => {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, reducedMotion: "reduce" });
  let page = await open(context, "");
  assert.deepEqual(await shown(page), { look: "sharp", sharp: true, crt: false, control: "sharp" });
  // By keyboard: the labelled control takes the focus and an arrow key picks the next look.
  await page.getByLabel("Look").focus();
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await shown(page), { look: "crt", sharp: false, crt: true, control: "crt" });
  await page.close();

  page = await open(context, "");
  assert.equal((await shown(page)).look, "crt", "remembered for the next visit");
  await page.close();

  // A link's look wins over the remembered one; a choice made then is the link's too.
  page = await open(context, "?look=sharp");
  assert.deepEqual(await shown(page), { look: "sharp", sharp: true, crt: false, control: "sharp" });
  await page.getByLabel("Look").selectOption("crt");
  assert.equal((await shown(page)).look, "crt");
  assert.equal(new URL(page.url()).search, "?look=crt");
  await page.getByLabel("Look").selectOption("sharp");
  await page.close();

  page = await open(context, "");
  assert.equal((await shown(page)).look, "sharp");
  await context.close();
});

test("without WebGL the CRT look stays on the sharp canvas, and the page says so", async () => {
  const { pictures } = recordPictures(introBinary, still + 1);
  const plain = await launchChromium(chromiumPath, nodeModules, ["--disable-webgl"]);
  try {
    const context = await plain.newContext({ viewport: { width: 800, height: 600 }, reducedMotion: "reduce" });
    const page = await open(context, "?look=crt");
    assert.deepEqual(await shown(page), { look: "sharp", sharp: true, crt: false, control: "sharp" });
    const note = await page.locator("#look-note");
    assert.ok(await note.isVisible(), "the hint says why");
    assert.match(await note.textContent(), /no WebGL/);
    assert.ok(await page.locator("option[value=crt]").isDisabled());
    const pixels = await page.evaluate(() => Array.from(
      document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data));
    assert.ok(Buffer.from(pixels).equals(toRgba(pictures[still])), "the sharp picture differs");
  } finally {
    await plain.close();
  }
});

test("the CRT look comes back with its WebGL context; until then the picture stays sharp and says why", async () => {
  const { pictures } = recordPictures(introBinary, still + 1);
  const context = await browser.newContext({ viewport: { width: 1200, height: 900 }, reducedMotion: "reduce" });
  try {
    const page = await open(context, "?look=crt");
    const loss = await page.evaluateHandle(() =>
      document.getElementById("crt").getContext("webgl").getExtension("WEBGL_lose_context"));
    await loss.evaluate((extension) => extension.loseContext());
    await page.waitForFunction(() => window.intro.look === "sharp");
    assert.deepEqual(await shown(page), { look: "sharp", sharp: true, crt: false, control: "sharp" });
    assert.ok(await page.locator("#look-note").isVisible(), "the hint says why");
    assert.match(await page.locator("#look-note").textContent(), /lost/);
    await page.waitForFunction((n) => window.intro.shown === n, still);
    const pixels = await page.evaluate(() => Array.from(
      document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data));
    assert.ok(Buffer.from(pixels).equals(toRgba(pictures[still])), "the sharp picture meanwhile");

    await loss.evaluate((extension) => extension.restoreContext());
    await page.waitForFunction(() => window.intro.look === "crt");
    assert.deepEqual(await shown(page), { look: "crt", sharp: false, crt: true, control: "crt" });
    assert.ok(await page.locator("#look-note").isHidden());
    const drawn = await readCrt(page);
    const got = Buffer.from(drawn.rgb, "base64");
    const want = modelPicture(drawn.width, drawn.height);
    let worst = 0;
    for (let i = 0; i < want.length; i++) worst = Math.max(worst, Math.abs(got[i] - want[i]));
    assert.ok(worst <= tolerance, `the look drawn again, ${worst} levels off the model`);
  } finally {
    await context.close();
  }
});

test("no page had an error", () => {
  assert.deepEqual(errors, []);
});
