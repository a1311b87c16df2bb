// SPDX-License-Identifier: GPL-2.0-or-later
// What each pass of the page's CRT look costs in headless Chromium's software WebGL: every draw
// and upload of the look is waited for (a one-pixel read before and after it), over the
// pictures drawn until the intro has made 200, and the median time of each is printed by the
// size it draws (320x200 the glow, 320xH the lines, WxH the device pixels).
// Usage: node bench/web_look_passes.mjs BUILD_DIR NODE_MODULES [WIDTH HEIGHT]
import { findChromium, launchChromium, serveFolder } from "../tests/web/chromium.mjs";

const [buildDir, nodeModules, width = "960", height = "720"] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.error("web_look_passes: no chromium on PATH");
  process.exit(1);
}
const server = await serveFolder(buildDir);
const browser = await launchChromium(chromiumPath, nodeModules);
const page = await browser.newPage({ viewport: { width: Number(width), height: Number(height) } });
await page.addInitScript(() => {
  const times = window.passTimes = {};
  const pixel = new Uint8Array(4);
  const prototype = WebGLRenderingContext.prototype;
  for (const name of ["drawArrays", "texSubImage2D"]) {
    const call = prototype[name];
    prototype[name] = function (...args) {
      this.readPixels(0, 0, 1, 1, this.RGBA, this.UNSIGNED_BYTE, pixel);
      const start = performance.now();
      call.apply(this, args);
      this.readPixels(0, 0, 1, 1, this.RGBA, this.UNSIGNED_BYTE, pixel);
      const viewport = this.getParameter(this.VIEWPORT);
      const key = name === "drawArrays" ? `pass ${viewport[2]}x${viewport[3]}` : "upload";
      (times[key] ??= []).push(performance.now() - start);
    };
  }
});
await page.goto(`${server.origin}/index.html?look=crt`);
await page.waitForFunction(() => window.intro.made > 200, null, { timeout: 120000 });
const times = await page.evaluate(() => window.passTimes);
let total = 0;
for (const [what, spans] of Object.entries(times)) {
  spans.sort((a, b) => a - b);
  const median = spans[spans.length >> 1];
  total += median;
  console.log(`${what.padEnd(15)} ${String(spans.length).padStart(4)} times, median ${median.toFixed(1)} ms`);
}
console.log(`a picture: ${total.toFixed(1)} ms`);
await browser.close();
await server.close();
