// SPDX-License-Identifier: GPL-2.0-or-later
// One quad over the viewport: each corner in 0..1 from the bottom left, and the device pixel
// position in what is drawn from the top left, for every pass (the two that draw into textures
// count their fragments themselves).
attribute vec2 corner;
uniform vec2 target_size;  // the device pixels drawn: W x H, or W x a band of its rows
varying vec2 device;

void main() {
    device = vec2(corner.x, 1.0 - corner.y) * target_size;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
