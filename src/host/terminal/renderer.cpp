// SPDX-License-Identifier: GPL-2.0-or-later
// Images placed in the pane, straight or through tmux to the terminal outside.
#include "host/terminal/renderer.h"

#include "host/terminal/terminal_answers.h"

void append_image(std::string& out, const TerminalGeometry& geometry, int row, int column,
                  std::string_view image) {
    std::string placed = "\x1b[" + std::to_string(geometry.origin_row + row + 1) + ';' +
                         std::to_string(geometry.origin_column + column + 1) + 'H';
    placed += image;
    out += geometry.through_tmux ? through_tmux(placed) : placed;
}
