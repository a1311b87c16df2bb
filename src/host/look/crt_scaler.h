// SPDX-License-Identifier: GPL-2.0-or-later
// The CRT look on the processor for one target at a time, its three lifetimes in one: the
// tables of the target's size (crt_size_tables.h), the light of the picture set
// (crt_picture_light.h), and the drawing of its areas (crt_area_drawing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "host/look/crt_area_drawing.h"
#include "host/look/crt_picture_light.h"
#include "host/look/crt_size_tables.h"
#include "platform/platform.h"

// Copies share the size's tables, which never change, and nothing else: each can draw on a
// thread of its own.
class CrtScaler {
  public:
    using Area = CrtArea;
    using Reach = CrtReach;

    // For a target of `width` x `height` device pixels; nothing is done when it is the one set.
    // A new size needs the picture set again before it is drawn.
    void set_size(int width, int height);
    int width() const { return tables_->width(); }
    int height() const { return tables_->height(); }
    double strength() const { return tables_->strength(); }

    // The picture to draw from now on (kept by the caller while it is drawn): its light and
    // its glow are worked out once, however many areas are drawn.
    void set_picture(std::span<const std::uint8_t, frame_buffer_size> pixels,
                     std::span<const std::uint8_t, dac_components> dac) {
        light_.set(*tables_, pixels, dac);
    }
    // Writes the pixels of `area` of the picture set as ARGB (0xFFRRGGBB words), the area's
    // top left pixel at `out`, each row `pitch` bytes after the one before.
    void draw_area(void* out, std::size_t pitch, const Area& area) {
        drawing_.draw(*tables_, light_, out, pitch, area);
    }

    // The same for one picture given with the area.
    void scale_area(std::span<const std::uint8_t, frame_buffer_size> pixels,
                    std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch,
                    const Area& area) {
        set_picture(pixels, dac);
        draw_area(out, pitch, area);
    }
    void scale(std::span<const std::uint8_t, frame_buffer_size> pixels,
               std::span<const std::uint8_t, dac_components> dac, void* out, std::size_t pitch) {
        scale_area(pixels, dac, out, pitch, {0, 0, width(), height()});
    }

    // The device columns (rows) whose colours a picture column (row) reaches, its glow's
    // neighbours included: what a change there makes to draw again.
    const std::vector<Reach>& column_reach() const { return tables_->column_reach(); }
    const std::vector<Reach>& row_reach() const { return tables_->row_reach(); }

  private:
    std::shared_ptr<const CrtSizeTables> tables_ = std::make_shared<const CrtSizeTables>();
    CrtPictureLight light_;
    CrtAreaDrawing drawing_;
};
