// SPDX-License-Identifier: GPL-2.0-or-later
// How many of the display's refreshes show a new picture with each look of the page, in
// headless Chromium: for sharp and crt at 960 x 720 and 1920 x 1080, over SECONDS each, the
// display's frames (requestAnimationFrame) and the frames in which the page drew a new picture.
// The display's rate is the one sharp keeps at 960 x 720 in the same run.
// Usage: node bench/web_looks.mjs BUILD_DIR NODE_MODULES [SECONDS] [swiftshader|llvmpipe]
//   llvmpipe: Mesa's software GL under ANGLE, for a run inside xvfb-run.
import { findChromium, launchChromium, serveFolder } from "../tests/web/chromium.mjs";

const [buildDir, nodeModules, seconds = "10", gl = "swiftshader"] = process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.error("web_looks: no chromium on PATH");
  process.exit(1);
}
const server = await serveFolder(buildDir);
const browser = await launchChromium(chromiumPath, nodeModules, [], { systemGl: gl === "llvmpipe" });

async function measure(look, width, height) {
  const page = await browser.newPage({ viewport: { width, height } });
  await page.goto(`${server.origin}/index.html?look=${look}`);
  await page.waitForFunction(() => window.intro.made > 70, null, { timeout: 60000 });
  const figures = await page.evaluate((span) => new Promise((resolve) => {
    let frames = 0, drawn = 0, last = window.intro.shown;
    const start = performance.now(), made = window.intro.made;
    function frame(now) {
      frames++;
      if (window.intro.shown !== last) drawn++;
      last = window.intro.shown;
      if (now - start < span * 1000) requestAnimationFrame(frame);
      else resolve({ frames, drawn, made: window.intro.made - made, span: (now - start) / 1000 });
    }
    requestAnimationFrame(frame);
  }), Number(seconds));
  await page.close();
  return { look, size: `${width}x${height}`, renderer: await renderer(), ...figures };
}

async function renderer() {
  const page = await browser.newPage();
  const name = await page.evaluate(() => {
    const context = document.createElement("canvas").getContext("webgl");
    const info = context?.getExtension("WEBGL_debug_renderer_info");
    return info ? context.getParameter(info.UNMASKED_RENDERER_WEBGL) : "no WebGL";
  });
  await page.close();
  return name;
}

const runs = [];
for (const [width, height] of [[960, 720], [1920, 1080]]) {
  for (const look of ["sharp", "crt"]) runs.push(await measure(look, width, height));
}
const displayRate = runs[0].frames / runs[0].span;
console.log(`renderer: ${runs[0].renderer}; display ${displayRate.toFixed(1)} Hz (sharp, 960x720)`);
for (const run of runs) {
  const kept = run.drawn / (run.span * displayRate);
  console.log(`${run.look.padEnd(5)} ${run.size.padEnd(9)}  frames ${(run.frames / run.span).toFixed(1)}/s` +
              `  new pictures ${(run.drawn / run.span).toFixed(1)}/s  made ${(run.made / run.span).toFixed(1)}/s` +
              `  kept ${kept.toFixed(3)} of the display's rate`);
}
await browser.close();
await server.close();
