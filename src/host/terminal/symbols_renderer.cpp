// Half-block drawing with a cell-by-cell comparison against what the terminal already shows.
#include "host/terminal/symbols_renderer.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr const char* upper_half_block = "\xE2\x96\x80";  // U+2580

constexpr std::array<int, 6> cube_levels{0, 95, 135, 175, 215, 255};

int nearest_cube_step(int value) {
    int best = 0;
    for (int step = 1; step < 6; ++step) {
        if (std::abs(cube_levels[static_cast<std::size_t>(step)] - value) <
            std::abs(cube_levels[static_cast<std::size_t>(best)] - value)) {
            best = step;
        }
    }
    return best;
}

int distance(int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
}

void append_number(std::string& out, unsigned value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        out += digits[--count];
    }
}

// A pixel's weight when a half cell covers several: the brightest wins, so that a star of one
// pixel still shows in a coarse grid.
int brightness(const StoredPicture& picture, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    return 2 * picture.dac[at] + 4 * picture.dac[at + 1] + picture.dac[at + 2];
}

}  // namespace

std::uint8_t nearest_xterm_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const int rs = nearest_cube_step(r);
    const int gs = nearest_cube_step(g);
    const int bs = nearest_cube_step(b);
    const int cube = 16 + 36 * rs + 6 * gs + bs;
    const int cube_distance = distance(r, g, b, cube_levels[static_cast<std::size_t>(rs)],
                                       cube_levels[static_cast<std::size_t>(gs)],
                                       cube_levels[static_cast<std::size_t>(bs)]);
    const int average = (r + g + b) / 3;
    const int grey_step = std::clamp((average - 8 + 5) / 10, 0, 23);
    const int grey = 8 + 10 * grey_step;
    if (distance(r, g, b, grey, grey, grey) < cube_distance) {
        return static_cast<std::uint8_t>(232 + grey_step);
    }
    return static_cast<std::uint8_t>(cube);
}

void SymbolsRenderer::resize(const TerminalGeometry& geometry) {
    const double aspect = geometry.cell_width_px > 0 && geometry.cell_height_px > 0
                              ? static_cast<double>(geometry.cell_height_px) /
                                    static_cast<double>(geometry.cell_width_px)
                              : 2.0;
    terminal_columns_ = geometry.columns;
    area_ = fit_four_by_three(geometry.columns, geometry.rows, aspect);

    const int width = area_.columns;
    const int height = area_.rows * 2;
    column_edges_.resize(static_cast<std::size_t>(width) + 1);
    row_edges_.resize(static_cast<std::size_t>(height) + 1);
    for (int x = 0; x <= width; ++x) {
        column_edges_[static_cast<std::size_t>(x)] = x * screen_width / width;
    }
    for (int y = 0; y <= height; ++y) {
        row_edges_[static_cast<std::size_t>(y)] = y * screen_height / height;
    }
    sampled_.assign(static_cast<std::size_t>(width * height), 0);
    drawn_.assign(static_cast<std::size_t>(area_.columns * area_.rows), Cell{});
    clear_ = true;
}

void SymbolsRenderer::sample(const StoredPicture& picture) {
    const std::array<int, 256>& weight = weight_of_index_;
    const int width = area_.columns;
    const int height = area_.rows * 2;
    for (int y = 0; y < height; ++y) {
        const int top = row_edges_[static_cast<std::size_t>(y)];
        const int bottom = std::max(top + 1, row_edges_[static_cast<std::size_t>(y) + 1]);
        for (int x = 0; x < width; ++x) {
            const int left = column_edges_[static_cast<std::size_t>(x)];
            const int right = std::max(left + 1, column_edges_[static_cast<std::size_t>(x) + 1]);
            std::uint8_t best = picture.pixels[static_cast<std::size_t>(top * screen_width + left)];
            int best_weight = weight[best];
            for (int row = top; row < bottom; ++row) {
                const std::uint8_t* line =
                    picture.pixels.data() + static_cast<std::size_t>(row * screen_width);
                for (int column = left; column < right; ++column) {
                    if (weight[line[column]] > best_weight) {
                        best = line[column];
                        best_weight = weight[best];
                    }
                }
            }
            sampled_[static_cast<std::size_t>(y * width + x)] = best;
        }
    }
}

void SymbolsRenderer::append_colours(std::string& out, std::uint32_t foreground,
                                     std::uint32_t background) {
    const bool set_foreground = foreground != unknown && foreground != foreground_;
    const bool set_background = background != background_;
    if (!set_foreground && !set_background) {
        return;
    }
    out += "\x1b[";
    const auto append_one = [&](unsigned selector, std::uint32_t colour) {
        append_number(out, selector);
        if (depth_ == ColourDepth::truecolor) {
            out += ";2;";
            append_number(out, (colour >> 16) & 0xFF);
            out += ';';
            append_number(out, (colour >> 8) & 0xFF);
            out += ';';
            append_number(out, colour & 0xFF);
        } else {
            out += ";5;";
            append_number(out, colour);
        }
    };
    if (set_foreground) {
        append_one(38, foreground);
        foreground_ = foreground;
        if (set_background) {
            out += ';';
        }
    }
    if (set_background) {
        append_one(48, background);
        background_ = background;
    }
    out += 'm';
}

void SymbolsRenderer::draw(const StoredPicture& picture, std::string& out) {
    if (colours_.update(picture)) {
        for (std::size_t index = 0; index < 256; ++index) {
            const Rgb c = colours_.rgb(static_cast<std::uint8_t>(index));
            colour_of_index_[index] =
                depth_ == ColourDepth::truecolor
                    ? (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b
                    : nearest_xterm_colour(c.r, c.g, c.b);
            weight_of_index_[index] = brightness(picture, static_cast<std::uint8_t>(index));
        }
    }
    sample(picture);

    const std::size_t start = out.size();
    out += "\x1b[?2026h";  // one update: terminals that know it show the picture whole
    bool changed = clear_;
    if (clear_) {
        out += "\x1b[0m\x1b[2J";
        foreground_ = unknown;
        background_ = unknown;
        clear_ = false;
    }
    int cursor_row = -1;
    int cursor_column = -1;
    for (int row = 0; row < area_.rows; ++row) {
        for (int column = 0; column < area_.columns; ++column) {
            const std::size_t upper = static_cast<std::size_t>(2 * row * area_.columns + column);
            const Cell cell{
                colour_of_index_[sampled_[upper]],
                colour_of_index_[sampled_[upper + static_cast<std::size_t>(area_.columns)]],
            };
            Cell& shown = drawn_[static_cast<std::size_t>(row * area_.columns + column)];
            if (cell == shown) {
                continue;
            }
            shown = cell;
            changed = true;
            const int screen_row = area_.row + row;
            const int screen_column = area_.column + column;
            if (screen_row != cursor_row || screen_column != cursor_column) {
                out += "\x1b[";
                append_number(out, static_cast<unsigned>(screen_row + 1));
                out += ';';
                append_number(out, static_cast<unsigned>(screen_column + 1));
                out += 'H';
            }
            if (cell.top == cell.bottom) {
                append_colours(out, unknown, cell.bottom);  // a blank in the background colour
                out += ' ';
            } else {
                append_colours(out, cell.top, cell.bottom);
                out += upper_half_block;
            }
            cursor_row = screen_row;
            // In the last column the cursor waits to wrap, so the next cell is placed anew.
            cursor_column = screen_column + 1 < terminal_columns_ ? screen_column + 1 : -1;
        }
    }
    if (!changed) {
        out.resize(start);  // nothing changed: nothing to send
        return;
    }
    out += "\x1b[?2026l";
}
