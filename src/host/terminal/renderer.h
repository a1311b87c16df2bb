// SPDX-License-Identifier: GPL-2.0-or-later
// What every way of drawing in the terminal offers the presenter: a picture in, bytes out.
#pragma once

#include <string>
#include <string_view>

#include "host/terminal/fit.h"
#include "platform/emulated/presenter.h"

struct TerminalGeometry {
    int columns = 80;
    int rows = 24;
    int cell_width_px = 0;  // 0 when the terminal does not say
    int cell_height_px = 0;
    // Pictures drawn through tmux to the terminal outside: they are wrapped for it, and placed
    // from the pane's top-left cell there (0-based).
    bool through_tmux = false;
    int origin_column = 0;
    int origin_row = 0;

    // The cells' size in pixels, guessed when the terminal does not say.
    CellSize cell_size() const {
        return cell_width_px > 0 && cell_height_px > 0 ? CellSize{cell_width_px, cell_height_px}
                                                       : CellSize{};
    }
};

// Appends an image's escape sequence (with the cursor move that places it, `row` and `column`
// 0-based in the pane), wrapped for the terminal outside when the pane is tmux's.
void append_image(std::string& out, const TerminalGeometry& geometry, int row, int column,
                  std::string_view image);

class Renderer {
  public:
    virtual ~Renderer() = default;

    // The terminal has this size (at start and after every resize); the next picture is drawn
    // whole on a cleared screen.
    virtual void resize(const TerminalGeometry& geometry) = 0;

    // Appends what brings the screen from the last picture drawn to this one.
    virtual void draw(const StoredPicture& picture, std::string& out) = 0;

    // Appends what removes the renderer's traces before the terminal is handed back.
    virtual void clean_up(std::string& out) { (void)out; }

    // One line for the user once the terminal is theirs again, or nothing.
    virtual std::string note_after_leaving() const { return {}; }

    // Whether what the last draw sent erased a picture outside the pane, through tmux, where
    // tmux is to draw its other panes again.
    virtual bool erased_outside_the_pane() { return false; }
};
