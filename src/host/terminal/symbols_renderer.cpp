// SPDX-License-Identifier: GPL-2.0-or-later
// Half-block drawing with a cell-by-cell comparison against what the terminal already shows.
#include "host/terminal/symbols_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/emulated/display_shape.h"

namespace {

constexpr const char* upper_half_block = "\xE2\x96\x80";  // U+2580

// The message's 9 rows stay apart when a cell pixel covers no more than 4/3 of a picture pixel.
constexpr int readable_columns = screen_width * 3 / 4;
constexpr int readable_rows = screen_height * 3 / 4;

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

std::string SymbolsRenderer::sextant(unsigned pattern) {
    pattern &= 63;
    switch (pattern) {
        case 0:
            return " ";
        case 21:
            return "\xE2\x96\x8C";  // U+258C, the left half
        case 42:
            return "\xE2\x96\x90";  // U+2590, the right half
        case 63:
            return "\xE2\x96\x88";  // U+2588, the full block
        default:
            break;
    }
    // The sextants run through the patterns in order, leaving out the two halves.
    const unsigned offset = pattern - 1 - (pattern > 21 ? 1 : 0) - (pattern > 42 ? 1 : 0);
    return {'\xF0', '\x9F', '\xAC', static_cast<char>(0x80 + offset)};
}

std::string SymbolsRenderer::quadrant(unsigned pattern) {
    // The block elements in the order of the patterns: none, ▘ ▝ ▀ ▖ ▌ ▞ ▛ ▗ ▚ ▐ ▜ ▄ ▙ ▟ █.
    static constexpr std::array<unsigned char, 16> last_byte{0x00, 0x98, 0x9D, 0x80, 0x96, 0x8C,
                                                             0x9E, 0x9B, 0x97, 0x9A, 0x90, 0x9C,
                                                             0x84, 0x99, 0x9F, 0x88};
    pattern &= 15;
    if (pattern == 0) {
        return " ";
    }
    return {'\xE2', '\x96', static_cast<char>(last_byte[pattern])};
}

CellPixels cell_pixels(CellSymbols symbols) {
    switch (symbols) {
        case CellSymbols::sextants:
            return {2, 3};
        case CellSymbols::quadrants:
            return {2, 2};
        default:
            return {1, 2};
    }
}

TerminalGeometry SymbolsRenderer::readable_size(CellSymbols symbols, double cell_aspect) {
    const auto [across, down] = cell_pixels(symbols);
    int rows = (readable_rows + down - 1) / down;
    const int columns_needed = (readable_columns + across - 1) / across;
    rows = std::max(
        rows, static_cast<int>(std::ceil(display_height_per_width * columns_needed / cell_aspect)));
    const int columns =
        static_cast<int>(std::lround(display_width_per_height * rows * cell_aspect));
    return {.columns = std::max(columns, columns_needed), .rows = rows};
}

std::string SymbolsRenderer::note_after_leaving() const {
    if (too_small_.empty()) {
        return {};
    }
    const TerminalGeometry needed = readable_size(symbols_, too_small_aspect_);
    return "the message is readable in a terminal of " + std::to_string(needed.columns) + " x " +
           std::to_string(needed.rows) + " cells or more; this one had " + too_small_;
}

void SymbolsRenderer::resize(const TerminalGeometry& geometry) {
    terminal_columns_ = geometry.columns;
    area_ = fit_four_by_three(geometry.columns, geometry.rows, geometry.cell_size().aspect());
    across_ = cell_pixels(symbols_).across;
    down_ = cell_pixels(symbols_).down;

    const int width = area_.columns * across_;
    const int height = area_.rows * down_;
    if (too_small_.empty() && (width < readable_columns || height < readable_rows)) {
        too_small_ = std::to_string(geometry.columns) + " x " + std::to_string(geometry.rows);
        too_small_aspect_ = geometry.cell_size().aspect();
    }
    column_edges_.resize(static_cast<std::size_t>(width) + 1);
    row_edges_.resize(static_cast<std::size_t>(height) + 1);
    column_centres_.resize(static_cast<std::size_t>(width));
    row_centres_.resize(static_cast<std::size_t>(height));
    // A picture pixel belongs to the cell pixel it falls in, so that each is looked at by one;
    // the centre is the one nearest the middle of the cell pixel.
    const auto edges = [](std::vector<int>& edge, std::vector<int>& centre, int cells, int size) {
        for (int x = 0; x <= cells; ++x) {
            edge[static_cast<std::size_t>(x)] = std::min(size, (x * size + cells - 1) / cells);
        }
        for (int x = 0; x < cells; ++x) {
            const int left = std::min(size - 1, edge[static_cast<std::size_t>(x)]);
            const int right = std::max(left + 1, edge[static_cast<std::size_t>(x) + 1]);
            centre[static_cast<std::size_t>(x)] =
                std::clamp((2 * x + 1) * size / (2 * cells), left, right - 1);
        }
    };
    edges(column_edges_, column_centres_, width, screen_width);
    edges(row_edges_, row_centres_, height, screen_height);
    sampled_.assign(static_cast<std::size_t>(width * height), 0);
    drawn_.assign(static_cast<std::size_t>(area_.columns * area_.rows), Cell{});
    clear_ = true;
}

// Across, each cell pixel takes the picture pixel in its centre column, so that the one-pixel
// gaps between letters stay where the grid is fine enough (the brightest of all would fill
// them); down, the brightest of its rows, so that a bar one row tall is never skipped. A pixel
// brighter than its four neighbours (a star) elsewhere in the cell pixel wins as well, so that
// stars of one pixel show in a coarse grid.
void SymbolsRenderer::sample(const StoredPicture& picture) {
    const std::array<int, 256>& weight = weight_of_index_;
    const int width = area_.columns * across_;
    const int height = area_.rows * down_;
    const auto at = [&](int column, int row) {
        if (column < 0 || column >= screen_width || row < 0 || row >= screen_height) {
            return 0;
        }
        return weight[picture.pixels[static_cast<std::size_t>(row * screen_width + column)]];
    };
    for (int y = 0; y < height; ++y) {
        const int top = std::min(screen_height - 1, row_edges_[static_cast<std::size_t>(y)]);
        const int bottom = std::max(top + 1, row_edges_[static_cast<std::size_t>(y) + 1]);
        for (int x = 0; x < width; ++x) {
            const int left = std::min(screen_width - 1, column_edges_[static_cast<std::size_t>(x)]);
            const int right = std::max(left + 1, column_edges_[static_cast<std::size_t>(x) + 1]);
            const int centre = column_centres_[static_cast<std::size_t>(x)];
            std::uint8_t best =
                picture.pixels[static_cast<std::size_t>(top * screen_width + centre)];
            int best_weight = weight[best];
            for (int row = top; row < bottom; ++row) {
                const std::uint8_t* line =
                    picture.pixels.data() + static_cast<std::size_t>(row * screen_width);
                for (int column = left; column < right; ++column) {
                    const int w = weight[line[column]];
                    if (w <= best_weight) {
                        continue;
                    }
                    if (column == centre || (w > at(column - 1, row) && w > at(column + 1, row) &&
                                             w > at(column, row - 1) && w > at(column, row + 1))) {
                        best = line[column];
                        best_weight = w;
                    }
                }
            }
            sampled_[static_cast<std::size_t>(y * width + x)] = best;
        }
    }
}

// Two colours per cell. Of the colours its pixels have, the pair that shows them with the least
// error in brightness wins, each pixel taking the nearer of the two; so a star in a corner of a
// cell of the message's reds gives way to the text, and the darker red joins the brighter one
// against black. The brighter of the pair is the foreground.
SymbolsRenderer::Cell SymbolsRenderer::cell_at(int column, int row) const {
    const int width = area_.columns * across_;
    std::uint8_t pixels[6] = {};
    int count = 0;
    for (int dy = 0; dy < down_; ++dy) {
        for (int dx = 0; dx < across_; ++dx) {
            pixels[count++] = sampled_[static_cast<std::size_t>((row * down_ + dy) * width +
                                                                column * across_ + dx)];
        }
    }
    if (symbols_ == CellSymbols::half_blocks) {
        // The upper pixel is the foreground of "▀", the lower one its background.
        const std::uint32_t top = colour_of_index_[pixels[0]];
        const std::uint32_t bottom = colour_of_index_[pixels[1]];
        return {top, bottom, static_cast<std::uint8_t>(top == bottom ? 0 : 1)};
    }
    std::uint8_t distinct[6] = {};
    int kinds = 0;
    for (int i = 0; i < count; ++i) {
        if (std::find(distinct, distinct + kinds, pixels[i]) == distinct + kinds) {
            distinct[kinds++] = pixels[i];
        }
    }
    const auto weight = [this](std::uint8_t index) { return weight_of_index_[index]; };
    std::uint8_t bright = distinct[0];
    std::uint8_t dark = distinct[kinds > 1 ? 1 : 0];
    if (weight(dark) > weight(bright)) {
        std::swap(bright, dark);
    }
    int best_error = kinds > 2 ? -1 : 0;  // with two colours or one there is nothing to choose
    for (int a = 0; a < kinds && kinds > 2; ++a) {
        for (int b = a + 1; b < kinds; ++b) {
            int error = 0;
            for (int i = 0; i < count; ++i) {
                const int w = weight(pixels[i]);
                error +=
                    std::min(std::abs(w - weight(distinct[a])), std::abs(w - weight(distinct[b])));
            }
            if (best_error < 0 || error < best_error) {
                best_error = error;
                const bool a_brighter = weight(distinct[a]) >= weight(distinct[b]);
                bright = a_brighter ? distinct[a] : distinct[b];
                dark = a_brighter ? distinct[b] : distinct[a];
            }
        }
    }
    Cell cell{colour_of_index_[bright], colour_of_index_[dark], 0};
    if (cell.foreground == cell.background) {
        return {unknown, cell.background, 0};
    }
    for (int i = 0; i < count; ++i) {
        const int w = weight(pixels[i]);
        if (std::abs(w - weight(bright)) < std::abs(w - weight(dark)) || (pixels[i] == bright)) {
            cell.pattern = static_cast<std::uint8_t>(cell.pattern | 1u << i);
        }
    }
    if (cell.pattern == 0) {
        cell.foreground = unknown;
    }
    return cell;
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
            const Cell cell = cell_at(column, row);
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
            if (cell.pattern == 0) {
                append_colours(out, unknown, cell.background);  // a blank in that colour
                out += ' ';
            } else {
                append_colours(out, cell.foreground, cell.background);
                switch (symbols_) {
                    case CellSymbols::sextants:
                        out += sextant(cell.pattern);
                        break;
                    case CellSymbols::quadrants:
                        out += quadrant(cell.pattern);
                        break;
                    default:
                        out += upper_half_block;
                        break;
                }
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
