// SPDX-License-Identifier: GPL-2.0-or-later
// How the picture gets into the window: drawn by the GPU from the picture's own texture
// (GpuDrawing), or scaled on the processor into a window-sized texture (ProcessorDrawing) where
// the renderer draws in software anyway. The window picks one when it is made.
#pragma once

#include <chrono>

#include "host/window/geometry.h"
#include "platform/emulated/presenter.h"

class PictureDrawing {
  public:
    virtual ~PictureDrawing() = default;

    // Converts the picture to the window's colours and draws it for `layout`, not presenting.
    virtual void draw(const StoredPicture& picture, const Layout& layout) = 0;
    // Draws the last picture again, for `layout` (the window was resized or uncovered); black
    // until there is one.
    virtual void redraw(const Layout& layout) = 0;
    // The textures were lost with the graphics device; they come back with the next picture.
    virtual void recreate_textures() = 0;

    // Time spent converting and uploading pictures.
    virtual std::chrono::steady_clock::duration upload_time() const = 0;
};
