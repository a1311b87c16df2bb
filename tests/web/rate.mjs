// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the page's retrace rate in headless Chromium: pictures made per second of the page's
// own clock, over SECONDS (default 10).
// Usage: node rate.mjs BUILD_DIR NODE_MODULES [SECONDS]
import { findChromium, launchChromium, serveFolder } from "./chromium.mjs";

const [buildDir, nodeModules, seconds = "10"] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.error("rate: no chromium on PATH");
  process.exit(1);
}
const server = await serveFolder(buildDir);
const browser = await launchChromium(chromiumPath, nodeModules);
const page = await browser.newPage();
await page.goto(`${server.origin}/index.html`);
await page.waitForFunction(() => window.intro.made > 70);
const figures = await page.evaluate((span) => new Promise((resolve) => {
  const first = { at: performance.now(), made: window.intro.made };
  setTimeout(() => {
    const at = performance.now();
    resolve({ rate: (window.intro.made - first.made) / ((at - first.at) / 1000),
              span: (at - first.at) / 1000 });
  }, span * 1000);
}), Number(seconds));
console.log(`retraces: ${figures.rate.toFixed(3)} Hz over ${figures.span.toFixed(1)} s`);
await browser.close();
await server.close();
