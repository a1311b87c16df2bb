// SPDX-License-Identifier: GPL-2.0-or-later
// Loading the built module under node with a host of the test's own, as the page would.
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

// The 6-bit DAC level widened to 8 bits as the recorder writes its palette.
export const widen = (level) => Math.floor((level * 255 + 31) / 63);

// Runs the module once with `settings` as its arguments; `onPicture(number)` may return scan
// codes to type at that picture and `holding(number)` keeps it at a held picture. Resolves when
// the program has ended, with every picture (copied), the modes it set and what it printed.
export function runModule(buildDir, settings, { onPicture = () => [], holding = () => false } = {}) {
  process.setMaxListeners(0);  // every module instance listens on the process for its errors
  const createIntro = createRequire(import.meta.url)(path.join(buildDir, "intro.js"));
  return new Promise((resolve, reject) => {
    const run = { pictures: [null], modes: [], errors: [], code: null, console: "" };
    const keys = [];
    let current = 0;
    createIntro({
      wasmBinary: fs.readFileSync(path.join(buildDir, "intro.wasm")),
      arguments: settings,
      // Left to itself the module would make its exit code the whole test process's.
      quit: (status, exit) => { throw exit; },
      print: (line) => reject(new Error(`unexpected output: ${line}`)),
      printErr: (line) => run.errors.push(line),
      host: {
        picture(number, pixels, dac, rgba) {
          current = number;
          run.pictures.push({ number, pixels: Buffer.from(pixels), dac: Buffer.from(dac),
                              rgba: Buffer.from(rgba) });
          keys.push(...onPicture(number));
        },
        takeScanCode: () => (keys.length ? keys.shift() : -1),
        videoMode: (mode) => run.modes.push(mode),
        holding: () => holding(current),
        ended(code, bytes) {
          run.code = code;
          run.console = Buffer.from(bytes).toString("latin1");
          resolve(run);
        },
      },
    }).catch(reject);
  });
}
