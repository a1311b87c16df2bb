// SPDX-License-Identifier: GPL-2.0-or-later
// The processor's path, for a renderer that draws in software anyway: each picture scaled by the
// SharpScaler straight into a window-sized texture, which is then copied one to one.
#pragma once

#include <SDL.h>

#include <chrono>

#include "host/window/picture_drawing.h"
#include "host/window/sdl_handles.h"
#include "host/window/sharp_scaler.h"
#include "platform/emulated/dac_colours.h"

class ProcessorDrawing final : public PictureDrawing {
  public:
    ProcessorDrawing(SDL_Window* window, SDL_Renderer* renderer)
        : window_(window), renderer_(renderer) {}

    void draw(const StoredPicture& picture, const Layout& layout) override;
    void redraw(const Layout& layout) override;
    void recreate_textures() override;
    std::chrono::steady_clock::duration upload_time() const override { return upload_time_; }

  private:
    void scale(const Layout& layout);
    void copy(const Layout& layout);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SharpScaler scaler_;
    SdlTexture window_sized_;
    // The last picture, kept to scale again when the window changes.
    StoredPicture last_;
    bool have_picture_ = false;
    bool window_sized_current_ = false;
    DacColours colours_;
    std::chrono::steady_clock::duration upload_time_{};
};
