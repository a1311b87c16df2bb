// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's path, where the renderer would draw in software anyway: each picture scaled
// by the SharpScaler, or for the CRT look by the CrtScaler, straight into the window's own
// pixels, and of those only what the changes since the last picture reach is drawn and sent
// (all of it when the DAC changed, for the first picture, when the window changed size or was
// uncovered, and when the look changed). A refresh's span, with the sharp look, is drawn the
// same way from its blended colours, only what changed since the last span.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/drawing/picture_changes.h"
#include "host/drawing/picture_drawing.h"
#include "host/drawing/sharp_scaler.h"
#include "host/drawing/span_colours.h"
#include "host/drawing/window_pixels.h"
#include "host/look/crt_scaler.h"
#include "host/options.h"
#include "platform/emulated/dac_colours.h"

class ProcessorDrawing final : public PictureDrawing {
  public:
    ProcessorDrawing(std::unique_ptr<WindowPixels> pixels, Look look)
        : pixels_(std::move(pixels)), look_(look) {}

    void draw(const StoredPicture& picture, const Layout& layout) override;
    // With the crt look, the span's newest picture: its tables are made for the DAC's levels,
    // not for light between them.
    void draw_span(const SpanPictures& span, const Layout& layout) override;
    void redraw(const Layout& layout) override;
    void recreate_textures() override { drawn_ = false; }
    bool set_look(Look look) override;
    Capture capture(const Layout& layout) override;
    std::string name() const override { return pixels_->name(); }
    std::chrono::steady_clock::duration upload_time() const override { return upload_time_; }

  private:
    // The letterbox and the whole picture, for `layout`.
    void draw_all(const PixelRows& rows, const Layout& layout);
    void draw_changes(const PixelRows& rows, const Layout& layout);
    // The changes found, or all of it; then sent.
    void draw_and_send(bool all, const Layout& layout,
                       std::chrono::steady_clock::time_point started);
    // Scales `area` of the target (in its own coordinates) of the last picture to `out`.
    void scale_area(const Rect& area, void* out, std::size_t pitch);

    std::unique_ptr<WindowPixels> pixels_;
    Look look_;
    SharpScaler sharp_;
    CrtScaler crt_;
    ChangeReach reach_;  // of the scaler in use, for its present size
    PictureChanges changes_;
    std::vector<Rect> areas_;
    // The last picture: what the window's pixels show, when `drawn_`, for `drawn_layout_`.
    StoredPicture last_;
    bool have_picture_ = false;
    bool drawn_ = false;
    Layout drawn_layout_;
    DacColours colours_;
    // What the window's pixels show, when showing_span_: a span's colours, not last_.
    SpanColours span_colours_;
    bool showing_span_ = false;
    std::chrono::steady_clock::duration upload_time_{};
};
