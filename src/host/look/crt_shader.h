// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look's constants as GLSL definitions, for the shaders in src/host/look/shaders: the
// window and the page put them after the #version line (and the precision), so the shaders use
// the model's own numbers.
#pragma once

#include <string>

std::string crt_shader_definitions();
