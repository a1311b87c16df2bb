// SPDX-License-Identifier: GPL-2.0-or-later
// How the picture gets into the window: drawn by the GPU from the picture's own texture
// (GpuDrawing), or scaled on the processor straight into the window's own pixels
// (ProcessorDrawing) where the renderer would draw in software anyway. The window picks one
// when it is made.
#pragma once

#include <chrono>
#include <string>

#include "host/drawing/geometry.h"
#include "host/drawing/span_pictures.h"
#include "host/drawing/window_pixels.h"
#include "host/options.h"
#include "platform/emulated/presenter.h"

class PictureDrawing {
  public:
    virtual ~PictureDrawing() = default;

    // Converts the picture to the window's colours, draws it for `layout` and shows it.
    virtual void draw(const StoredPicture& picture, const Layout& layout) = 0;
    // Draws the light of a refresh's span of the intro's clock (smooth motion) for `layout`
    // and shows it: each pixel blended from the span's pictures by their time on screen.
    virtual void draw_span(const SpanPictures& span, const Layout& layout) = 0;
    // Shows the last picture again, for `layout` (the window was resized or uncovered); black
    // until there is one.
    virtual void redraw(const Layout& layout) = 0;
    // The textures were lost with the graphics device; they come back with the next picture.
    virtual void recreate_textures() = 0;
    // Draws with `look` from now on (the next draw or redraw shows it); false, changing nothing,
    // when this drawing cannot draw that look, and the window makes one that can.
    virtual bool set_look(Look look) = 0;
    // What the window shows of the last picture drawn for `layout`.
    virtual Capture capture(const Layout& layout) = 0;

    // What draws: the renderer's name, or how the processor's pixels reach the window.
    virtual std::string name() const = 0;
    // Time spent converting and uploading pictures.
    virtual std::chrono::steady_clock::duration upload_time() const = 0;
};
