// SPDX-License-Identifier: GPL-2.0-or-later
// The first pass, 320 x 200: each pixel's glow, the light of the 3 x 3 pixels around it weighted
// 1/4, 1/2, 1/4 each way, nothing from beyond the picture; kept gamma-encoded in 8 bits.
uniform sampler2D picture;  // the DAC's colours, 8 bits a channel, nearest
vec3 light_at(vec2 pixel) {
    if (pixel.x < 0.0 || pixel.y < 0.0 || pixel.x >= PICTURE_WIDTH || pixel.y >= PICTURE_HEIGHT) {
        return vec3(0.0);
    }
    vec2 at = (pixel + 0.5) / vec2(PICTURE_WIDTH, PICTURE_HEIGHT);
    return pow(texture2D(picture, at).rgb, vec3(LIGHT_GAMMA));
}

void main() {
    // Drawn into a 320 x 200 target: texture row j is fragment row j, as in the picture's.
    vec2 pixel = floor(gl_FragCoord.xy);
    vec3 sum = vec3(0.0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            float weight = (dx == 0 ? GLOW_TAP_CENTRE : GLOW_TAP_SIDE) *
                           (dy == 0 ? GLOW_TAP_CENTRE : GLOW_TAP_SIDE);
            sum += weight * light_at(pixel + vec2(float(dx), float(dy)));
        }
    }
    gl_FragColor = vec4(pow(sum, vec3(1.0 / LIGHT_GAMMA)), 1.0);
}
