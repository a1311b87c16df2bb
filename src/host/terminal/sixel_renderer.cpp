// SPDX-License-Identifier: GPL-2.0-or-later
// Sixel output: nearest-neighbour enlargement here, palette and encoding by chafa.
#include "host/terminal/sixel_renderer.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

struct SixelRenderer::Chafa {
    ChafaTermInfo* term_info = nullptr;
    ChafaCanvas* canvas = nullptr;
};

std::vector<int> nearest_sources(int size, int source_size) {
    std::vector<int> sources(static_cast<std::size_t>(std::max(size, 0)));
    for (int at = 0; at < size; ++at) {
        // The centre of screen pixel `at`, in picture pixels.
        sources[static_cast<std::size_t>(at)] =
            std::min(source_size - 1, (2 * at + 1) * source_size / (2 * size));
    }
    return sources;
}

SixelRenderer::SixelRenderer() : chafa_(new Chafa) {
    // The fallback entry knows every sequence chafa can write, sixels included; the decision
    // that the terminal takes them has been made before this renderer is chosen.
    chafa_->term_info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
}

SixelRenderer::~SixelRenderer() {
    if (chafa_->canvas != nullptr) {
        chafa_canvas_unref(chafa_->canvas);
    }
    chafa_term_info_unref(chafa_->term_info);
    delete chafa_;
}

void SixelRenderer::resize(const TerminalGeometry& geometry) {
    const CellSize cell = geometry.cell_size();
    // One row fewer: a sixel image reaching the last row would scroll the screen.
    area_ = fit_four_by_three(geometry.columns, std::max(1, geometry.rows - 1), cell.aspect());
    width_px_ = area_.columns * cell.width_px;
    height_px_ = area_.rows * cell.height_px;
    source_column_ = nearest_sources(width_px_, screen_width);
    source_row_ = nearest_sources(height_px_, screen_height);
    rgba_.assign(static_cast<std::size_t>(width_px_) * static_cast<std::size_t>(height_px_) * 4,
                 255);

    if (chafa_->canvas != nullptr) {
        chafa_canvas_unref(chafa_->canvas);
    }
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_geometry(config, area_.columns, area_.rows);
    chafa_canvas_config_set_cell_geometry(config, cell.width_px, cell.height_px);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);  // 256 colours at most
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_->canvas = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    if (chafa_->canvas == nullptr) {
        throw std::runtime_error("chafa cannot make a sixel canvas of this size");
    }
    clear_ = true;
}

void SixelRenderer::draw(const StoredPicture& picture, std::string& out) {
    colours_.update(picture);
    const std::array<std::uint32_t, dac_entries>& rgba = colours_.rgba_words();
    std::uint8_t* pixel = rgba_.data();
    for (int y = 0; y < height_px_; ++y) {
        const std::uint8_t* line =
            picture.pixels.data() +
            static_cast<std::size_t>(source_row_[static_cast<std::size_t>(y)] * screen_width);
        for (int x = 0; x < width_px_; ++x, pixel += 4) {
            std::memcpy(pixel, &rgba[line[source_column_[static_cast<std::size_t>(x)]]], 4);
        }
    }
    chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba_.data(),
                                 width_px_, height_px_, width_px_ * 4);
    GString* printed = chafa_canvas_print(chafa_->canvas, chafa_->term_info);

    if (clear_) {
        out += "\x1b[0m\x1b[2J";
        clear_ = false;
    }
    out += "\x1b[" + std::to_string(area_.row + 1) + ';' + std::to_string(area_.column + 1) + 'H';
    out.append(printed->str, printed->len);
    g_string_free(printed, TRUE);
}
