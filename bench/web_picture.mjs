// SPDX-License-Identifier: GPL-2.0-or-later
// The web module's work for one picture under node, unpaced: the intro's frame, the emulated
// PC and the conversion for the canvas, with a page that does nothing with the picture.
// Usage: node bench/web_picture.mjs BUILD_DIR [RUNS]  (prints the median microseconds a picture)
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [buildDir, runs = "5"] = process.argv.slice(2);
const createIntro = createRequire(import.meta.url)(path.resolve(buildDir, "intro.js"));
const wasmBinary = fs.readFileSync(path.resolve(buildDir, "intro.wasm"));

function once() {
  return new Promise((resolve, reject) => {
    let pictures = 0;
    let start = 0n;  // from the first picture: compiling the module is not a picture's work
    createIntro({
      wasmBinary,
      arguments: ["--unpaced", "--frames=700"],
      quit: (status, exit) => { throw exit; },
      print: () => {},
      printErr: (line) => console.error(line),
      host: {
        picture() {
          if (pictures++ === 0) start = process.hrtime.bigint();
        },
        takeScanCode: () => -1,
        videoMode: () => {},
        holding: () => false,
        ended() {
          resolve(Number(process.hrtime.bigint() - start) / 1000 / (pictures - 1));
        },
      },
    }).catch(reject);
  });
}

const times = [];
for (let i = 0; i < Number(runs); ++i) {
  times.push(await once());
}
times.sort((a, b) => a - b);
console.log(times[Math.floor(times.length / 2)].toFixed(1));
