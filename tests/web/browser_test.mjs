// SPDX-License-Identifier: GPL-2.0-or-later
// The page in headless Chromium, served from 127.0.0.1: the canvas shows the recorder's picture,
// Esc (in fullscreen too) and the End control end the run with the fade and the credit screen, a
// tap or click only shows the controls, a touch screen names no key, the tags a link preview
// reads are there, nothing goes wrong in the console and nothing is fetched but the page's files.
// Usage: node browser_test.mjs BUILD_DIR STARSCROLL_BINARY NODE_MODULES; exits 77 without a browser.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import { after, before, test } from "node:test";

import { findChromium, launchChromium, serveFolder } from "./chromium.mjs";
import { recordPictures, toRgba } from "./reference.mjs";

const [buildDir, introBinary, nodeModules] = process.argv.slice(2);
const skipped = 77;
const fade = 64;

const chromiumPath = findChromium();
if (!chromiumPath) {
  console.log("SKIPPED: no chromium on PATH, so the page cannot be tried in a browser");
  process.exit(skipped);
}

let browser, server, origin;
const problems = [];  // console errors and warnings, page errors, failed requests
const consoleLines = [];

before(async () => {
  server = await serveFolder(buildDir);
  origin = server.origin;
  browser = await launchChromium(chromiumPath, nodeModules);
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function openPage(query = "", options = {}) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 600 }, ...options });
  page.on("console", (message) => {
    consoleLines.push(message.text());
    if (message.type() === "error" || message.type() === "warning") {
      problems.push(`console ${message.type()}: ${message.text()}`);
    }
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("requestfailed", (request) => problems.push(`request failed: ${request.url()}`));
  page.on("request", (request) => {
    if (!request.url().startsWith(origin)) problems.push(`foreign request: ${request.url()}`);
  });
  await page.goto(`${origin}/index.html${query}`);
  return page;
}

const state = (page) => page.evaluate(() => ({ ...window.intro }));

test("the canvas shows the recorder's picture, and Esc fades out to the credit screen", async () => {
  // Asked for reduced motion, the page holds its still picture: Esc goes down while it is held,
  // so the held frame's own sample ends the loop.
  const held = 160;
  const { pictures } = recordPictures(introBinary, held + 1);
  const page = await openPage("", { reducedMotion: "reduce" });
  await page.waitForFunction((n) => window.intro.shown === n, held);

  const canvas = await page.evaluate(() => {
    const screen = document.getElementById("screen");
    const box = screen.getBoundingClientRect();
    return { pixels: Array.from(screen.getContext("2d").getImageData(0, 0, 320, 200).data),
             width: box.width, height: box.height,
             rendering: getComputedStyle(screen).imageRendering };
  });
  assert.ok(Buffer.from(canvas.pixels).equals(toRgba(pictures[held])), "canvas differs");
  assert.deepEqual([canvas.width, canvas.height], [800, 600], "the largest 4:3 fit");
  assert.equal(canvas.rendering, "pixelated");

  await page.keyboard.down("Escape");
  await page.evaluate(() => window.intro.release());
  await page.waitForFunction(() => window.intro.ended !== null);
  await page.keyboard.up("Escape");

  const end = await state(page);
  assert.equal(end.ended, 0);
  assert.equal(end.made, held + fade, "the loop's frames, then the fade's");
  assert.equal(end.mode, 0x03);
  assert.equal(end.credit, "\r\nCode by Tolvane.\r\n");
  const screen = await page.evaluate(() => ({
    canvasHidden: document.getElementById("screen").hidden,
    rows: document.getElementById("text").textContent.split("\n"),
    again: !document.getElementById("again").hidden,
  }));
  assert.ok(screen.canvasHidden);
  assert.equal(screen.rows.length, 25);
  assert.ok(screen.rows.every((row) => row.length === 80));
  assert.equal(screen.rows[0].trim(), "");
  assert.equal(screen.rows[1].trimEnd(), "Code by Tolvane.");
  assert.equal(screen.rows[2].trimEnd(), "_", "the cursor below the credit");
  assert.ok(screen.again, "a way to play again");
  assert.ok(consoleLines.includes("\nCode by Tolvane.\n"), "the credit in the console");
  await page.close();
});

// Esc as a hand types it: down for longer than a frame, so the intro's sample of the keyboard
// sees it pressed.
async function typeEscape(page) {
  await page.keyboard.down("Escape");
  await page.waitForTimeout(100);
  await page.keyboard.up("Escape");
}

async function assertEndsWithCredit(page) {
  await page.waitForFunction(() => window.intro.ended !== null);
  const end = await state(page);
  assert.equal(end.ended, 0);
  assert.equal(end.credit, "\r\nCode by Tolvane.\r\n");
}

// The controls rest (faded, out of the pointer's way) as after a few seconds untouched.
const restControls = (page) => page.evaluate(() => document.getElementById("controls").classList.add("resting"));
const fullscreenShown = (page) => page.evaluate(() => document.fullscreenElement !== null);

test("a click shows the controls and the intro goes on; a double click toggles fullscreen", async () => {
  const page = await openPage();
  await page.waitForFunction(() => window.intro.shown > 10);
  await restControls(page);
  await page.locator("#screen").dispatchEvent("pointerdown");  // a click without the mouse moving
  const end = page.getByRole("button", { name: "End", exact: true });
  // Shown, once their fade in is over (a loaded machine may still be in the middle of it).
  await page.waitForFunction(() => getComputedStyle(document.getElementById("controls")).opacity === "1",
                             null, { timeout: 5000 });
  const made = (await state(page)).made;
  await page.waitForTimeout(500);
  assert.equal((await state(page)).ended, null, "a click is no Esc");
  assert.ok((await state(page)).made > made + 10, "the intro goes on");

  await page.dblclick("#screen");
  await page.waitForFunction(() => document.fullscreenElement !== null);
  await page.waitForFunction(() => document.getElementById("how").textContent.includes("leaves fullscreen"));
  // Left by the page's own control, fullscreen ends nothing.
  await page.getByRole("button", { name: "Leave fullscreen" }).click();
  await page.waitForFunction(() => document.getElementById("how").textContent.includes("for fullscreen"));
  assert.ok(!(await fullscreenShown(page)));
  await page.waitForTimeout(300);
  assert.equal((await state(page)).ended, null);

  await end.click();
  await assertEndsWithCredit(page);
  // Enter on the credit screen plays it again.
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.intro.ended === null && window.intro.shown > 0);
  await page.close();
});

// Chromium lets the page keep Esc in fullscreen (a keyboard lock); a browser without one leaves
// fullscreen on Esc before the page sees the key, as the page leaving it from outside does here.
for (const { how, leave } of [
  { how: "Esc", leave: typeEscape },
  { how: "the browser leaving fullscreen", leave: (page) => page.evaluate(() => document.exitFullscreen()) },
]) {
  test(`in fullscreen ${how} ends the intro`, async () => {
    const page = await openPage();
    await page.waitForFunction(() => window.intro.shown > 10);
    await page.dblclick("#screen");
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await leave(page);
    await assertEndsWithCredit(page);
    await page.close();
  });
}

test("on a touch screen no key is named, and a tap shows the controls", async () => {
  const page = await openPage("", { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  await page.waitForFunction(() => window.intro.shown > 10);
  const keyNames = /\b(Esc|F11|Enter|key|click)/i;
  const hint = await page.locator("#hint").innerText();
  assert.doesNotMatch(hint, keyNames);
  assert.match(hint, /tap/);

  await restControls(page);
  await page.tap("#screen");
  await page.waitForTimeout(500);
  assert.equal((await state(page)).ended, null, "a tap is no Esc");
  await page.getByRole("button", { name: "End", exact: true }).tap();
  await assertEndsWithCredit(page);
  const again = page.getByRole("button", { name: "Play again", exact: true });
  assert.ok(await again.isVisible());
  assert.doesNotMatch(await page.locator("body").innerText(), keyNames);
  assert.ok(!(await fullscreenShown(page)));
  await again.tap();
  await page.waitForFunction(() => window.intro.ended === null && window.intro.shown > 0);
  await page.close();
});

test("the page has its name, a description and a preview image of the size it states", async () => {
  const page = await openPage("?frames=1");
  const tags = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll("meta[name], meta[property]")]
      .map((meta) => [meta.getAttribute("name") ?? meta.getAttribute("property"), meta.content])));
  assert.equal(await page.title(), "starscroll");
  assert.equal(tags["og:title"], "starscroll");
  assert.match(tags.description, /VGA intro/);
  assert.equal(tags["og:description"], tags.description);
  assert.equal(tags["twitter:card"], "summary_large_image");
  // The browser's own decoding of the image the tags name.
  const image = await page.evaluate(async (address) => {
    const picture = new Image();
    picture.src = new URL(address, location.href).href;
    await picture.decode();
    return [picture.naturalWidth, picture.naturalHeight];
  }, tags["og:image"]);
  assert.deepEqual(image, [Number(tags["og:image:width"]), Number(tags["og:image:height"])]);
  assert.deepEqual(image, [1600, 1200], "4:3 at the recorder's --scale 5");
  await page.close();
});

// The message as the intro's source spells it, its string pieces joined.
function sourceMessage() {
  const source = fs.readFileSync(new URL("../../src/intro/scroller/message.h", import.meta.url), "utf8");
  const literal = source.slice(source.indexOf("scroll_message[] ="), source.indexOf(";", source.indexOf("scroll_message[] =")));
  return [...literal.matchAll(/"([^"]*)"/g)].map((match) => match[1]).join("");
}

test("the canvas is named by the message, and a hint below says how to end it, then fades", async () => {
  const page = await openPage();
  await page.waitForFunction(() => window.intro.shown > 0);
  const name = sourceMessage().replace(/\s+/g, " ").trim();
  assert.ok(name.startsWith("if u wanna experience"), name);
  assert.equal(await page.getByRole("img", { name, exact: true }).count(), 1, "the canvas's name");

  const hint = page.locator("#hint");
  const shown = await hint.evaluate((element) => ({
    text: element.textContent, opacity: getComputedStyle(element).opacity,
    box: element.getBoundingClientRect().toJSON(),
  }));
  for (const words of ["Esc", "double-click", "F11", "fullscreen", "controls"]) {
    assert.ok(shown.text.includes(words), `the hint mentions ${words}: ${shown.text}`);
  }
  assert.equal(shown.opacity, "1");
  assert.ok(shown.box.height < 30 && shown.box.bottom <= 600, "small, at the bottom");
  // Seen for a few seconds, it fades away.
  await page.waitForFunction(() => getComputedStyle(document.getElementById("hint")).opacity === "0",
                             null, { timeout: 30000 });
  assert.equal((await state(page)).ended, null, "the hint does not end the run");
  await page.close();
});

test("asked for reduced motion, the page starts on a still picture with a Play button", async () => {
  const still = 160;
  const { pictures } = recordPictures(introBinary, still + 1);
  const page = await openPage("", { reducedMotion: "reduce" });
  await page.waitForFunction((n) => window.intro.shown === n, still);
  await page.waitForTimeout(500);
  const held = await page.evaluate(() => ({
    made: window.intro.made,
    pixels: Array.from(document.getElementById("screen").getContext("2d").getImageData(0, 0, 320, 200).data),
  }));
  assert.equal(held.made, still, "no picture after the still one");
  assert.ok(Buffer.from(held.pixels).equals(toRgba(pictures[still])), "the still picture differs");
  const play = page.getByRole("button", { name: "Play", exact: true });
  assert.ok(await play.isVisible());

  await play.click();
  await page.waitForFunction((n) => window.intro.made > n + 10, still);
  assert.ok(!(await play.isVisible()), "the button goes once it plays");
  await page.close();
});

test("on a phone held upright the credit screen fills the width", async () => {
  const page = await openPage("?frames=1", { viewport: { width: 390, height: 844 } });
  await page.waitForFunction(() => window.intro.ended !== null);
  const credit = await page.evaluate(() => {
    const text = document.getElementById("text");
    const range = document.createRange();
    const node = [...text.childNodes].find((child) => child.textContent.includes("Code by"));
    const at = node.textContent.indexOf("Code by");
    range.setStart(node, at);
    range.setEnd(node, at + "Code by Tolvane.".length);
    const box = range.getBoundingClientRect();
    return { left: box.left, right: box.right, height: box.height,
             fontSize: parseFloat(getComputedStyle(text).fontSize) };
  });
  // 40 columns across 390 pixels: the 16 characters take two fifths of the width.
  assert.ok(credit.fontSize >= 15, `font of ${credit.fontSize} px`);
  assert.ok(credit.right <= 390 && credit.right - credit.left > 390 * 0.35, JSON.stringify(credit));
  assert.ok(!(await page.locator("#hint").isVisible()), "no hint over the text screen");
  await page.close();
});

// A page that cannot run says why in one line on the page, as well as in the console; a setting
// meant for tests is not taken from a link.
test("the page shows its own problems in one line, its address's settings read by the program's own parser", async () => {
  const bare = fs.mkdtempSync(`${os.tmpdir()}/intro-page-`);
  fs.copyFileSync(`${buildDir}/index.html`, `${bare}/index.html`);
  const without = await serveFolder(bare);
  const frames = "starscroll: --frames needs a whole number from 1 to 1000000000, not";
  const cases = [
    { query: "?frames=0", line: `${frames} '0'` },
    { query: "?frames=abc", line: `${frames} 'abc'` },
    // A NUL does not end the value, and the program's limit holds.
    { query: "?frames=5%00", line: `${frames} '5\\x00'` },
    { query: "?frames=70%00abc", line: `${frames} '70\\x00abc'` },
    { query: "?frames=1000000001", line: `${frames} '1000000001'` },
    { query: "?look=round", line: "starscroll: --look is sharp or crt, not 'round'" },
    { query: "?motion=fast", line: "starscroll: --motion is exact or smooth, not 'fast'" },
    // A long value is cut short, so the reason stays on the screen.
    { query: `?look=${"x".repeat(20000)}`,
      line: `starscroll: --look is sharp or crt, not '${"x".repeat(32)}\u2026' (20000 characters)` },
    { where: `${without.origin}/index.html`,
      line: "starscroll: intro.js could not be loaded; put it beside this page" },
  ];
  try {
    for (const { query, where = `${origin}/index.html${query}`, line } of cases) {
      const page = await browser.newPage();
      const errors = [];
      page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
      await page.goto(where);
      await page.waitForFunction(() => window.intro?.problem || document.getElementById("text")?.textContent.trim(),
                                 null, { timeout: 30000 });
      // The line as the 80-column text screen wraps it, the cursor on the row below it.
      const rows = (await page.locator("#text").textContent()).split("\n");
      const shown = rows.map((row) => row.padEnd(80)).join("").replace(/\s*_?\s*$/, "");
      assert.equal(shown, line, where.slice(0, 100));
      assert.ok(rows.slice(0, Math.ceil(line.length / 80)).join("").startsWith("starscroll: "));
      assert.ok(errors.some((text) => text.includes(line)), `${where.slice(0, 100)}: the console has the line`);
      if (query) assert.equal(await page.evaluate(() => window.intro.ended), 2, "the status of a bad option");
      await page.close();
    }
    // ?hold would freeze the page for good; the published page takes no such setting.
    const page = await browser.newPage();
    await page.goto(`${origin}/index.html?hold=5`);
    await page.waitForFunction(() => window.intro.shown > 10, null, { timeout: 30000 });
    await page.close();
  } finally {
    await without.close();
    fs.rmSync(bare, { recursive: true, force: true });
  }
});

test("the console stays clean and only the page's own files are fetched", () => {
  assert.deepEqual(problems, []);
  // The preview image only by the test above, as a link preview would.
  assert.deepEqual([...new Set(server.requests)].sort(), ["/index.html", "/intro.js", "/intro.wasm", "/preview.png"]);
});
