// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser tests and the rate measurement share: the built folder served on 127.0.0.1,
// and Debian's Chromium started headless through playwright-core.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { pathToFileURL } from "node:url";

// A static file server for `folder` on a free port; `requests` lists every path asked for.
export async function serveFolder(folder) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const requests = [];
  // Room for an address with a very long setting, as a visitor may paste.
  const server = http.createServer({ maxHeaderSize: 64 * 1024 }, (request, response) => {
    const name = new URL(request.url, "http://127.0.0.1").pathname;
    requests.push(name);
    const file = path.join(folder, name === "/" ? "index.html" : path.normalize(name));
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
      } else {
        response.writeHead(200, { "content-type": types[path.extname(file)] ?? "text/plain" });
        response.end(data);
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The chromium on PATH, or null when there is none.
export function findChromium() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// `extra`: more switches, such as --disable-webgl for a browser without it. WebGL is drawn by
// Chromium's own software renderer, or with `systemGl` by the system's OpenGL through ANGLE
// (Mesa's llvmpipe inside xvfb-run).
export async function launchChromium(executablePath, nodeModules, extra = [], { systemGl = false } = {}) {
  const { chromium } = await import(
    pathToFileURL(path.join(nodeModules, "playwright-core", "index.mjs")).href);
  const gl = systemGl ? ["--use-gl=angle", "--use-angle=gl", "--ignore-gpu-blocklist"] : ["--disable-gpu"];
  return chromium.launch({
    executablePath,
    args: ["--headless", ...gl, "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", ...extra],
  });
}
