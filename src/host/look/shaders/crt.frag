// SPDX-License-Identifier: GPL-2.0-or-later
// The second pass, one fragment a device pixel of the picture: the CRT look's model
// (src/host/look/crt_model.h) as GLSL, for OpenGL 2.1, OpenGL ES 2.0 and WebGL. The constants
// come in as definitions made from the model's own (crt_shader_definitions).
uniform sampler2D picture;  // the DAC's colours, 8 bits a channel, nearest
uniform sampler2D glow;     // the first pass's
uniform vec2 target_size;   // W x H device pixels
uniform float strength;     // look_strength(H)
varying vec2 device;

// erf for x >= 0 (Abramowitz and Stegun 7.1.26, within 1.5e-7), for the normal distribution.
float erf_positive(float x) {
    float t = 1.0 / (1.0 + 0.3275911 * x);
    float poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 +
                 t * (-1.453152027 + t * 1.061405429))));
    return 1.0 - poly * exp(-x * x);
}

vec3 normal_cdf(vec3 z) {
    vec3 a = abs(z) * 0.70710678;
    vec3 e = vec3(erf_positive(a.r), erf_positive(a.g), erf_positive(a.b));
    return 0.5 + 0.5 * sign(z) * e;
}

float overlap(float a0, float a1, float b0, float b1) {
    return max(0.0, min(a1, b1) - max(a0, b0));
}

void main() {
    vec2 pixel = floor(device);
    float line_step = BEAM_LINES / target_size.y;
    float v0 = pixel.y * line_step;
    float v1 = v0 + line_step;
    float first_row = floor(v0 / 2.0) - 1.0;
    float column_step = PICTURE_WIDTH / target_size.x;
    float u0 = pixel.x * column_step;
    float u1 = u0 + column_step;
    float first_column = max(0.0, floor(u0));
    float end_column = min(PICTURE_WIDTH, ceil(u1));

    vec3 sum = vec3(0.0);
    for (int kc = 0; kc < 3; ++kc) {
        float column = first_column + float(kc);
        float cover = column < end_column ? overlap(u0, u1, column, column + 1.0) / column_step : 0.0;
        for (int k = 0; k < ROWS_PER_DEVICE_ROW; ++k) {
            float row = first_row + float(k);
            if (cover > 0.0 && row >= 0.0 && row < PICTURE_HEIGHT) {
                vec2 at = (vec2(column, row) + 0.5) / vec2(PICTURE_WIDTH, PICTURE_HEIGHT);
                vec3 light = pow(texture2D(picture, at).rgb, vec3(LIGHT_GAMMA));
                vec3 glow_light = pow(texture2D(glow, at).rgb, vec3(LIGHT_GAMMA));
                float row_cover = overlap(v0, v1, 2.0 * row, 2.0 * row + 2.0) / line_step;
                vec3 sigma = BEAM_SIGMA_DARK + (BEAM_SIGMA_BRIGHT - BEAM_SIGMA_DARK) * light;
                float centre = 2.0 * row + 0.5;
                vec3 beams = normal_cdf((v1 - centre) / sigma) - normal_cdf((v0 - centre) / sigma) +
                             normal_cdf((v1 - centre - 1.0) / sigma) -
                             normal_cdf((v0 - centre - 1.0) / sigma);
                vec3 row_light = light * ((1.0 - strength) * row_cover + strength * beams / line_step);
                sum += cover * ((1.0 - GLOW_SHARE) * row_light + GLOW_SHARE * row_cover * glow_light);
            }
        }
    }
    float stripe = mod(pixel.x, MASK_PERIOD);
    vec3 mask = vec3(stripe < 0.5 ? MASK_LIT : MASK_DIM, stripe >= 0.5 && stripe < 1.5 ? MASK_LIT : MASK_DIM,
                     stripe >= 1.5 ? MASK_LIT : MASK_DIM);
    mask = 1.0 + strength * (mask - 1.0);
    gl_FragColor = vec4(pow(clamp(sum * mask, 0.0, 1.0), vec3(1.0 / LIGHT_GAMMA)), 1.0);
}
