// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/look/crt_shader.h"

#include <cstdio>

#include "host/look/crt_model.h"

namespace {

// A GLSL float: always with a point or an exponent, every digit a double has.
std::string glsl_float(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos) {
        out += ".0";
    }
    return out;
}

void define(std::string& out, const char* name, const std::string& value) {
    out += "#define ";
    out += name;
    out += ' ';
    out += value;
    out += '\n';
}

}  // namespace

std::string crt_shader_definitions() {
    std::string out;
    define(out, "PICTURE_WIDTH", glsl_float(screen_width));
    define(out, "PICTURE_HEIGHT", glsl_float(screen_height));
    define(out, "BEAM_LINES", glsl_float(crt::beam_lines));
    define(out, "LIGHT_GAMMA", glsl_float(crt::light_gamma));
    define(out, "BEAM_SIGMA_DARK", glsl_float(crt::beam_sigma_dark));
    define(out, "BEAM_SIGMA_BRIGHT", glsl_float(crt::beam_sigma_bright));
    define(out, "MASK_PERIOD", glsl_float(crt::mask_period));
    define(out, "MASK_LIT", glsl_float(crt::mask_lit));
    define(out, "MASK_DIM", glsl_float(crt::mask_dim));
    define(out, "GLOW_SHARE", glsl_float(crt::glow_share));
    define(out, "GLOW_TAP_SIDE", glsl_float(crt::glow_taps[0]));
    define(out, "GLOW_TAP_CENTRE", glsl_float(crt::glow_taps[1]));
    define(out, "LINES_HEADROOM", glsl_float(lines_headroom));
    define(out, "ROWS_PER_DEVICE_ROW", std::to_string(crt::rows_per_device_row));
    return out;
}
