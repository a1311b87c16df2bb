// SPDX-License-Identifier: GPL-2.0-or-later
// The last pass, one fragment a device pixel of the picture (or of a band of its rows): the
// light of the picture columns the device column covers, each as much as it covers, from the
// second pass's texture, then the mask and the display's gamma. The look's model
// (src/host/look/crt_model.h) as GLSL, for OpenGL 2.1, OpenGL ES 2.0 and WebGL, with its
// constants as definitions made from the model's own (crt_shader_definitions).
uniform sampler2D lines;   // the second pass's: a picture column's light in each device row
uniform float lines_rows;  // that texture's height
uniform vec2 target_size;  // W x the rows drawn
uniform float strength;    // look_strength(H)
varying vec2 device;

float overlap(float a0, float a1, float b0, float b1) {
    return max(0.0, min(a1, b1) - max(a0, b0));
}

void main() {
    vec2 pixel = floor(device);
    float column_step = PICTURE_WIDTH / target_size.x;
    float u0 = pixel.x * column_step;
    float u1 = u0 + column_step;
    float first_column = max(0.0, floor(u0));
    float end_column = min(PICTURE_WIDTH, ceil(u1));
    float t = (pixel.y + 0.5) / lines_rows;

    vec3 sum = vec3(0.0);
    for (int kc = 0; kc < 3; ++kc) {
        float column = first_column + float(kc);
        float cover = column < end_column ? overlap(u0, u1, column, column + 1.0) / column_step : 0.0;
        if (cover > 0.0) {
            vec3 stored = texture2D(lines, vec2((column + 0.5) / PICTURE_WIDTH, t)).rgb;
            sum += cover * LINES_HEADROOM * pow(stored, vec3(LIGHT_GAMMA));
        }
    }
    float stripe = mod(pixel.x, MASK_PERIOD);
    vec3 mask = vec3(stripe < 0.5 ? MASK_LIT : MASK_DIM, stripe >= 0.5 && stripe < 1.5 ? MASK_LIT : MASK_DIM,
                     stripe >= 1.5 ? MASK_LIT : MASK_DIM);
    mask = 1.0 + strength * (mask - 1.0);
    gl_FragColor = vec4(pow(clamp(sum * mask, 0.0, 1.0), vec3(1.0 / LIGHT_GAMMA)), 1.0);
}
