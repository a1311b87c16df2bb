// SPDX-License-Identifier: GPL-2.0-or-later
// Prints the CRT look's shader definitions, run under node while the page is built: the page
// gets the model's numbers without the module formatting them in every visitor's browser.
#include <cstdio>
#include <string>

#include "host/look/crt_shader.h"

int main() {
    const std::string definitions = crt_shader_definitions();
    return std::fputs(definitions.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
}
