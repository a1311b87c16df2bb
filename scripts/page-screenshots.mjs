#!/usr/bin/env node
// SPDX-License-Identifier: GPL-2.0-or-later
// The page's looks as docs/look/ shows them: headless Chromium at 960 x 720 and at a fullscreen
// 1920 x 1080, sharp and crt, all on the same picture: the still one the page starts on when
// asked for less motion (the band full of the message's first words), with its Play button,
// the hint and the controls put out of the way. Inside xvfb-run, WebGL is drawn by Mesa
// instead of Chromium's own software renderer.
// Usage: [xvfb-run -a] scripts/page-screenshots.mjs BUILD_DIR NODE_MODULES OUT_DIR
import path from "node:path";

import { findChromium, launchChromium, serveFolder } from "../tests/web/chromium.mjs";

const [buildDir, nodeModules, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error("usage: page-screenshots.mjs BUILD_DIR NODE_MODULES OUT_DIR");
  process.exit(2);
}
const chromiumPath = findChromium();
if (!chromiumPath) {
  console.error("page-screenshots: no chromium on PATH");
  process.exit(1);
}
const still = 160;  // the page's still picture
const server = await serveFolder(buildDir);
const browser = await launchChromium(chromiumPath, nodeModules, [], { systemGl: Boolean(process.env.DISPLAY) });
try {
  for (const [width, height] of [[960, 720], [1920, 1080]]) {
    for (const look of ["crt", "sharp"]) {
      const page = await browser.newPage({ viewport: { width, height }, reducedMotion: "reduce" });
      await page.goto(`${server.origin}/index.html?look=${look}`);
      await page.waitForFunction((wanted) => window.intro.shown === wanted.still &&
                                 window.intro.look === wanted.look, { still, look }, { timeout: 60000 });
      await page.evaluate(() => {
        for (const id of ["play", "hint", "controls"]) document.getElementById(id).hidden = true;
        return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      });
      const file = path.join(outDir, `page-${look}-${width}x${height}.png`);
      await page.screenshot({ path: file });
      console.log(file);
      await page.close();
    }
  }
} finally {
  await browser.close();
  await server.close();
}
