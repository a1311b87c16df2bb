// SPDX-License-Identifier: GPL-2.0-or-later
// Two textures and three copies a picture, all on the GPU but the conversion.
#include "host/window/gpu_drawing.h"

#include <cstddef>

#include "host/window/texture_rows.h"

GpuDrawing::GpuDrawing(SDL_Renderer* renderer) : renderer_(renderer) {
    recreate_textures();
}

void GpuDrawing::recreate_textures() {
    prescaled_.reset();
    prescaled_x_ = prescaled_y_ = 0;
    picture_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height));
    if (!picture_) {
        throw sdl_failure("cannot make the picture's texture");
    }
    SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
    have_picture_ = false;
    colours_ = DacColours();  // conversion restarts with the next picture's DAC
}

void GpuDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    const auto started = std::chrono::steady_clock::now();
    colours_.update(picture);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_.get(), nullptr, &pixels, &pitch) != 0) {
        throw sdl_failure("cannot update the picture");
    }
    write_texture_rows(colours_, picture.pixels, pixels, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(picture_.get());
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    redraw(layout);
}

void GpuDrawing::make_prescaled(const Layout& layout) {
    if (prescaled_ && prescaled_x_ == layout.prescale_x && prescaled_y_ == layout.prescale_y) {
        return;
    }
    prescaled_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, screen_width * layout.prescale_x,
                                       screen_height * layout.prescale_y));
    if (!prescaled_) {
        prescaled_x_ = prescaled_y_ = 0;
        throw sdl_failure("cannot make the scaling texture");
    }
    SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
    prescaled_x_ = layout.prescale_x;
    prescaled_y_ = layout.prescale_y;
}

void GpuDrawing::redraw(const Layout& layout) {
    const SDL_Rect target{layout.target.x, layout.target.y, layout.target.w, layout.target.h};
    if (have_picture_ && layout.smooth()) {
        make_prescaled(layout);
        SDL_SetRenderTarget(renderer_, prescaled_.get());
        SDL_RenderCopy(renderer_, picture_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (have_picture_) {
        SDL_RenderCopy(renderer_, layout.smooth() ? prescaled_.get() : picture_.get(), nullptr,
                       &target);
    }
}
