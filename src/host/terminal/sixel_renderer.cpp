// SPDX-License-Identifier: GPL-2.0-or-later
// Sixel images, each band of six screen rows one colour at a time, runs of a sixel compressed.
#include "host/terminal/sixel_renderer.h"

#include <algorithm>

#include "host/drawing/sharp.h"
#include "host/terminal/terminal_answers.h"
#include "platform/emulated/display_shape.h"

namespace {

constexpr int default_registers = 256;

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

// A run of one sixel character, counted when that is shorter.
void append_run(std::string& out, char sixel, int count) {
    if (count > 3) {
        out += '!';
        append_number(out, count);
        out += sixel;
    } else {
        out.append(static_cast<std::size_t>(count), sixel);
    }
}

}  // namespace

std::vector<int> nearest_sources(int size, int source_size) {
    std::vector<int> sources(static_cast<std::size_t>(std::max(size, 0)));
    for (int at = 0; at < size; ++at) {
        sources[static_cast<std::size_t>(at)] = static_cast<int>(
            nearest_source(static_cast<unsigned>(at), static_cast<unsigned>(source_size),
                           static_cast<unsigned>(size)));
    }
    return sources;
}

void SixelRenderer::resize(const TerminalGeometry& geometry) {
    if (geometry_.through_tmux && placement_.width_px > 0 && !clear_) {
        // The last image's cells, erased character by character (ECH), which also takes a
        // sixel away in xterm; the panes beside are drawn again by tmux afterwards.
        const CellSize cell = geometry_.cell_size();
        const int columns = (placement_.width_px + cell.width_px - 1) / cell.width_px;
        const int rows = (placement_.height_px + cell.height_px - 1) / cell.height_px;
        std::string erase;
        for (int row = 0; row < rows; ++row) {
            erase += "\x1b[" + std::to_string(geometry_.origin_row + placement_.row + row + 1) +
                     ';' + std::to_string(geometry_.origin_column + placement_.column + 1) +
                     "H\x1b[" + std::to_string(columns) + 'X';
        }
        erase_ = through_tmux(erase);
    }
    geometry_ = geometry;
    const CellSize cell = geometry.cell_size();
    cell_height_px_ = cell.height_px;
    const int screen_width_px = geometry.columns * cell.width_px;
    // One row fewer: an image reaching the last row would scroll the screen.
    const int screen_height_px = std::max(1, geometry.rows - 1) * cell.height_px;
    int width_px = screen_width_px;
    int height_px = screen_height_px;
    if (limits_.width_px > 0 && limits_.height_px > 0) {
        width_px = std::min(width_px, limits_.width_px);
        height_px = std::min(height_px, limits_.height_px);
    }
    // The largest 4:3 image that fits, with square screen pixels; each picture column and row
    // spans as many screen pixels as nearest sampling gives it, so they differ by one at most.
    Placement placement;
    placement.width_px =
        std::max(1, std::min(width_px, height_px * display_shape.across / display_shape.down));
    placement.height_px =
        std::max(1, placement.width_px * display_shape.down / display_shape.across);
    placement.scale = placement.width_px / screen_width;
    source_columns_.clear();
    column_repeats_.clear();
    for (const int source : nearest_sources(placement.width_px, screen_width)) {
        if (!source_columns_.empty() && source_columns_.back() == source) {
            ++column_repeats_.back();
        } else {
            source_columns_.push_back(source);
            column_repeats_.push_back(1);
        }
    }
    source_rows_ = nearest_sources(placement.height_px, screen_height);
    // Centred, to the cell, since an image starts at the cursor's cell.
    placement.column = (screen_width_px - placement.width_px) / 2 / cell.width_px;
    placement.row = (screen_height_px - placement.height_px) / 2 / cell.height_px;
    placement_ = placement;
    shown_.assign(frame_buffer_size, nothing_shown);
    changed_.assign(frame_buffer_size, 0);
    clear_ = true;
}

void SixelRenderer::draw(const StoredPicture& picture, std::string& out) {
    colours_.update(picture);
    std::vector<std::uint32_t> colour_of_index(dac_entries);
    for (std::size_t index = 0; index < dac_entries; ++index) {
        const Rgb c = colours_.rgb(static_cast<std::uint8_t>(index));
        colour_of_index[index] = std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    // The picture rows with a pixel whose colour changed since it was painted.
    std::vector<bool> row_changed(screen_height, false);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const auto at = static_cast<std::size_t>(y * screen_width + x);
            const std::uint32_t colour = colour_of_index[picture.pixels[at]];
            changed_[at] = colour != shown_[at] ? 1 : 0;
            if (changed_[at] != 0) {
                shown_[at] = colour;
                row_changed[static_cast<std::size_t>(y)] = true;
            }
        }
    }
    int first = -1;
    int last = -1;
    for (std::size_t y = 0; y < source_rows_.size(); ++y) {
        if (row_changed[static_cast<std::size_t>(source_rows_[y])]) {
            first = first < 0 ? static_cast<int>(y) : first;
            last = static_cast<int>(y);
        }
    }
    if (first < 0) {
        return;  // the screen already shows it
    }
    if (!limits_.keeps_pixels_below) {
        std::fill(changed_.begin(), changed_.end(), std::uint8_t{1});
        first = 0;
        last = static_cast<int>(source_rows_.size()) - 1;
    }
    if (clear_) {
        out += erase_;
        erased_outside_ = !erase_.empty();
        erase_.clear();
        out += "\x1b[0m\x1b[2J";
        clear_ = false;
    }
    // An image starts at the top of a cell, so the first changed row is rounded up to one.
    first -= first % cell_height_px_;
    encode(picture, std::max(first, 0), last + 1, colour_of_index, out);
}

// One image over rows [first_row, end_row) of the picture's screen pixels, painting the
// changed pixels only; as many images as the terminal's colour registers need.
void SixelRenderer::encode(const StoredPicture& picture, int first_row, int end_row,
                           const std::vector<std::uint32_t>& colour_of_index,
                           std::string& picture_out) {
    // The distinct colours to paint, each a register.
    std::vector<std::uint32_t> colours;
    std::array<int, dac_entries> colour_of_pixel_index{};
    colour_of_pixel_index.fill(-1);
    for (int y = first_row; y < end_row; ++y) {
        const int source_row = source_rows_[static_cast<std::size_t>(y)];
        for (const int x : source_columns_) {
            const auto at = static_cast<std::size_t>(source_row * screen_width + x);
            const std::uint8_t index = picture.pixels[at];
            if (changed_[at] == 0 || colour_of_pixel_index[index] >= 0) {
                continue;
            }
            const std::uint32_t colour = colour_of_index[index];
            auto found = std::find(colours.begin(), colours.end(), colour);
            if (found == colours.end()) {
                found = colours.insert(colours.end(), colour);
            }
            colour_of_pixel_index[index] = static_cast<int>(found - colours.begin());
        }
    }
    // Register 0 is left alone: some terminals (mlterm) take it for the transparent colour.
    const int registers =
        (limits_.colour_registers > 2 ? limits_.colour_registers : default_registers) - 1;
    const std::size_t columns = source_columns_.size();
    const int height = end_row - first_row;

    for (std::size_t group = 0; group < colours.size();
         group += static_cast<std::size_t>(registers)) {
        const std::size_t group_end =
            std::min(colours.size(), group + static_cast<std::size_t>(registers));
        const std::size_t group_size = group_end - group;
        image_.clear();
        std::string& out = image_;
        // P2 = 1: the pixels an image does not set keep what the screen shows there.
        out += "\x1bP0;1;0q\"1;1;";
        append_number(out, placement_.width_px);
        out += ';';
        append_number(out, height);
        for (std::size_t c = 0; c < group_size; ++c) {
            const std::uint32_t colour = colours[group + c];
            out += '#';
            append_number(out, static_cast<int>(c) + 1);
            out += ";2;";
            append_number(out, percent(static_cast<std::uint8_t>(colour >> 16)));
            out += ';';
            append_number(out, percent(static_cast<std::uint8_t>(colour >> 8)));
            out += ';';
            append_number(out, percent(static_cast<std::uint8_t>(colour)));
        }
        for (int band = first_row; band < end_row; band += 6) {
            bits_.assign(group_size * columns, 0);
            std::vector<bool> used(group_size, false);
            for (int r = 0; r < 6 && band + r < end_row; ++r) {
                const int source_row = source_rows_[static_cast<std::size_t>(band + r)];
                const std::uint8_t* line =
                    picture.pixels.data() + static_cast<std::size_t>(source_row * screen_width);
                const std::uint8_t* changed =
                    changed_.data() + static_cast<std::size_t>(source_row * screen_width);
                for (std::size_t x = 0; x < columns; ++x) {
                    const int source_column = source_columns_[x];
                    if (changed[source_column] == 0) {
                        continue;
                    }
                    const int colour = colour_of_pixel_index[line[source_column]];
                    if (colour < static_cast<int>(group) || colour >= static_cast<int>(group_end)) {
                        continue;
                    }
                    const auto c = static_cast<std::size_t>(colour) - group;
                    bits_[c * columns + x] |= static_cast<std::uint8_t>(1u << r);
                    used[c] = true;
                }
            }
            bool first_colour = true;
            for (std::size_t c = 0; c < group_size; ++c) {
                if (!used[c]) {
                    continue;
                }
                if (!first_colour) {
                    out += '$';  // back to the band's start for the next colour
                }
                first_colour = false;
                out += '#';
                append_number(out, static_cast<int>(c) + 1);
                const std::uint8_t* bits = bits_.data() + c * columns;
                std::size_t end = columns;
                while (end > 0 && bits[end - 1] == 0) {
                    --end;
                }
                for (std::size_t x = 0; x < end;) {
                    int count = 0;
                    const std::uint8_t value = bits[x];
                    while (x < end && bits[x] == value) {
                        count += column_repeats_[x];
                        ++x;
                    }
                    append_run(out, static_cast<char>('?' + value), count);
                }
            }
            if (band + 6 < end_row) {
                out += '-';
            }
        }
        out += "\x1b\\";
        append_image(picture_out, geometry_, placement_.row + first_row / cell_height_px_,
                     placement_.column, image_);
    }
}
