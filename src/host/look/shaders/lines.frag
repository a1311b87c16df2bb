// SPDX-License-Identifier: GPL-2.0-or-later
// The second pass, one fragment a picture column and device row, into a 320 x H texture (or a
// band of its rows): the light that device row takes from the column's four picture rows,
// their beams and their glow, which the last pass spreads over the device columns. This is the
// model's heavy part (src/host/look/crt_model.h), done once a picture column instead of once a
// device pixel. The light can pass 1 a little on bright lines before the mask (1.03 at most), so
// it is kept over LINES_HEADROOM and gamma-encoded, 8 bits a channel, which any GL can draw into.
uniform sampler2D picture;    // the DAC's colours, 8 bits a channel, nearest
uniform sampler2D glow;       // the first pass's
uniform float target_height;  // H: the picture's device rows
uniform float first_row;      // the device row of the texture's first row
uniform float strength;       // look_strength(H)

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
    // Drawn into a 320 x rows target: texture row j is fragment row j, from the band's top.
    vec2 fragment = floor(gl_FragCoord.xy);
    float column = fragment.x;
    float line_step = BEAM_LINES / target_height;
    float v0 = (first_row + fragment.y) * line_step;
    float v1 = v0 + line_step;
    float first_source_row = floor(v0 / 2.0) - 1.0;

    vec3 sum = vec3(0.0);
    for (int k = 0; k < ROWS_PER_DEVICE_ROW; ++k) {
        float row = first_source_row + float(k);
        if (row >= 0.0 && row < PICTURE_HEIGHT) {
            vec2 at = (vec2(column, row) + 0.5) / vec2(PICTURE_WIDTH, PICTURE_HEIGHT);
            vec3 light = pow(texture2D(picture, at).rgb, vec3(LIGHT_GAMMA));
            vec3 glow_light = pow(texture2D(glow, at).rgb, vec3(LIGHT_GAMMA));
            float row_cover = overlap(v0, v1, 2.0 * row, 2.0 * row + 2.0) / line_step;
            vec3 beams = vec3(0.0);
            if (strength > 0.0) {  // below two device pixels a line there are no beams to draw
                vec3 sigma = BEAM_SIGMA_DARK + (BEAM_SIGMA_BRIGHT - BEAM_SIGMA_DARK) * light;
                float centre = 2.0 * row + 0.5;
                beams = normal_cdf((v1 - centre) / sigma) - normal_cdf((v0 - centre) / sigma) +
                        normal_cdf((v1 - centre - 1.0) / sigma) -
                        normal_cdf((v0 - centre - 1.0) / sigma);
            }
            vec3 row_light = light * ((1.0 - strength) * row_cover + strength * beams / line_step);
            sum += (1.0 - GLOW_SHARE) * row_light + GLOW_SHARE * row_cover * glow_light;
        }
    }
    gl_FragColor = vec4(pow(sum / LINES_HEADROOM, vec3(1.0 / LIGHT_GAMMA)), 1.0);
}
