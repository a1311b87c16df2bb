// SPDX-License-Identifier: GPL-2.0-or-later
// The page's motion in headless Chromium, whose animation frames come at 60 Hz: for each motion
// (exact, smooth) and look (sharp, crt) at WIDTH x HEIGHT, over SECONDS each, how many of the
// display's refreshes the page kept (an animation frame that came a refresh late lost one), the
// median time from a frame's start to the end of the page's drawing in it, and
// with sharp how far the band moved each refresh: the centroid of its light over the columns
// that move (its coefficient of variation is the judder; exact moves by one or two pictures, 2 or
// 4 pixels).
// Usage: node bench/web_motion.mjs BUILD_DIR NODE_MODULES [SECONDS] [swiftshader|llvmpipe] [WIDTH HEIGHT]
//   llvmpipe: Mesa's software GL under ANGLE, for a run inside xvfb-run.
import { findChromium, launchChromium, serveFolder } from "../tests/web/chromium.mjs";

const [buildDir, nodeModules, seconds = "10", gl = "swiftshader", width = "1920", height = "1080"] =
  process.argv.slice(2);
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.error("web_motion: no chromium on PATH");
  process.exit(1);
}
const bandFirstRow = 90, bandRows = 10;  // the scroller's band (src/intro/scroller/scroller.h)
const server = await serveFolder(buildDir);
const browser = await launchChromium(chromiumPath, nodeModules, [], { systemGl: gl === "llvmpipe" });

async function measure(motion, look) {
  const page = await browser.newPage({ viewport: { width: Number(width), height: Number(height) } });
  await page.goto(`${server.origin}/index.html?motion=${motion}&look=${look}`);
  await page.waitForFunction(() => window.intro.made > 200, null, { timeout: 60000 });
  const figures = await page.evaluate(([span, first, rows]) => new Promise((resolve) => {
    const screen = document.getElementById("screen").getContext("2d");
    const intervals = [], profiles = [], late = [];
    let last = null, drawn = 0, shown = window.intro.shown;
    const start = performance.now(), made = window.intro.made;
    // The band's light in each column, in linear terms.
    function profile() {
      const rgba = screen.getImageData(0, first, 320, rows).data;
      const columns = new Array(320).fill(0);
      for (let i = 0; i < rgba.length; i += 4) {
        columns[(i >> 2) % 320] += (rgba[i] / 255) ** 2.2 + (rgba[i + 1] / 255) ** 2.2 + (rgba[i + 2] / 255) ** 2.2;
      }
      return columns;
    }
    function frame(now) {
      late.push(performance.now() - now);  // the page's own drawing ran in this frame before it
      if (last !== null) intervals.push(now - last);
      last = now;
      if (window.intro.shown !== shown || window.intro.span) drawn++;
      shown = window.intro.shown;
      if (window.intro.look === "sharp") profiles.push(profile());
      if (now - start < span * 1000) requestAnimationFrame(frame);
      else resolve({ intervals, profiles, late, drawn, made: window.intro.made - made, span: (now - start) / 1000 });
    }
    requestAnimationFrame(frame);
  }), [Number(seconds), bandFirstRow, bandRows]);
  await page.close();
  return { motion, look, ...figures };
}

// How far the band's light moved left from `previous` to `next`: the centroid of its light
// between two columns dark in both (so the same letters lie between them), which a blend of
// pictures moves by exactly its span's mean time; null without two such columns far apart.
function step(previous, next) {
  const dark = (x) => previous[x] + next[x] < 1e-3;
  let a = 8, b = 311;
  while (a < 160 && !(dark(a) && dark(a + 1) && dark(a + 2))) a++;
  while (b > 160 && !(dark(b) && dark(b - 1) && dark(b - 2))) b--;
  if (b - a < 100) return null;
  const centroid = (light) => {
    let sum = 0, moment = 0;
    for (let x = a; x <= b; x++) [sum, moment] = [sum + light[x], moment + light[x] * x];
    return moment / sum;
  };
  return centroid(previous) - centroid(next);
}

const statistics = (values) => {
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  const deviation = Math.sqrt(values.reduce((a, b) => a + (b - mean) ** 2, 0) / values.length);
  return { mean, cv: deviation / mean };
};

console.log(`headless Chromium, ${gl}, ${width} x ${height}, ${seconds} s each`);
for (const look of ["sharp", "crt"]) {
  for (const motion of ["exact", "smooth"]) {
    const run = await measure(motion, look);
    const sorted = [...run.intervals].sort((a, b) => a - b);
    const refresh = sorted[sorted.length >> 1];
    // Each interval is a whole number of refreshes; all but the first of them were lost.
    const refreshes = run.intervals.reduce((sum, interval) => sum + Math.max(1, Math.round(interval / refresh)), 0);
    const kept = run.intervals.length / refreshes;
    const drawing = [...run.late].sort((a, b) => a - b)[run.late.length >> 1];
    let band = "";
    if (run.profiles.length > 1) {
      const steps = run.profiles.slice(1).map((profile, i) => step(run.profiles[i], profile))
        .filter((moved) => moved !== null);
      const { mean, cv } = statistics(steps);
      band = `  band step ${mean.toFixed(3)} px, cv ${cv.toFixed(3)}`;
    }
    console.log(`${motion.padEnd(6)} ${look.padEnd(5)}  display ${(1000 / refresh).toFixed(2)} Hz  kept ${kept.toFixed(4)}` +
                ` of ${refreshes} refreshes  made ${(run.made / run.span).toFixed(2)}/s` +
                `  frame's script ${drawing.toFixed(2)} ms${band}`);
  }
}
await browser.close();
await server.close();
