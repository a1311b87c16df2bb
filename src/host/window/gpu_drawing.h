// SPDX-License-Identifier: GPL-2.0-or-later
// The GPU's path: the picture converted into a 320 x 200 streaming texture, enlarged by whole
// factors (nearest) into a target texture, then drawn smoothly into the window: sharp at any size.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/drawing/picture_drawing.h"
#include "host/drawing/span_colours.h"
#include "host/window/sdl_handles.h"
#include "platform/emulated/dac_colours.h"

class GpuDrawing final : public PictureDrawing {
  public:
    explicit GpuDrawing(SDL_Renderer* renderer);

    void draw(const StoredPicture& picture, const Layout& layout) override;
    void draw_span(const SpanPictures& span, const Layout& layout) override;
    void redraw(const Layout& layout) override;
    void recreate_textures() override;
    bool set_look(Look look) override { return look == Look::sharp; }
    Capture capture(const Layout& layout) override;
    std::string name() const override;
    std::chrono::steady_clock::duration upload_time() const override { return upload_time_; }

  private:
    void make_prescaled(const Layout& layout);
    void render(const Layout& layout);
    // Converts picture rows `first` to just before `end` into the picture's texture.
    void upload_rows(const StoredPicture& picture, std::size_t first, std::size_t end);

    SDL_Renderer* renderer_;
    SdlTexture picture_;
    SdlTexture prescaled_;
    int prescaled_x_ = 0;
    int prescaled_y_ = 0;
    bool have_picture_ = false;
    // The indexes in the picture's texture, so that only the rows that change are uploaded.
    std::array<std::uint8_t, frame_buffer_size> uploaded_{};
    DacColours colours_;
    // The picture's texture holds a span's colours, not the indexes in uploaded_.
    SpanColours span_colours_;
    bool showing_span_ = false;
    std::chrono::steady_clock::duration upload_time_{};
};
