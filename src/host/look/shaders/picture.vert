// SPDX-License-Identifier: GPL-2.0-or-later
// One quad over the picture's rectangle (the viewport): each corner in 0..1 from the bottom
// left, and the device pixel position in the picture from the top left, for both passes.
attribute vec2 corner;
uniform vec2 target_size;  // the picture's device pixels: W x H (320 x 200 for the glow)
varying vec2 device;

void main() {
    device = vec2(corner.x, 1.0 - corner.y) * target_size;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
