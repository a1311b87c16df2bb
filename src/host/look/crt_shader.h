// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's constants as GLSL definitions, for the shaders in src/host/look/shaders: the
// window and the page put them after the #version line (and the precision), so the shaders use
// the model's own numbers.
#pragma once

#include <string>

// The shaders keep a picture column's light in each device row in an 8-bit texture between
// their passes, divided by this and gamma-encoded: a bright line's light before the mask passes
// 1 a little (1.03 at most). A level of that texture is then at most 1.27 levels of 255 in the
// colours drawn, under the mask's brightest stripe, so its rounding moves a colour by 0.63 or less.
inline constexpr double lines_headroom = 1.125;

std::string crt_shader_definitions();
