// SPDX-License-Identifier: GPL-2.0-or-later
// Two textures and three copies a picture, all on the GPU but the conversion.
#include "host/window/gpu_drawing.h"

#include <cstddef>

#include "host/drawing/texture_rows.h"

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

// With the same colours as the picture before, only the runs of rows that changed go to the
// texture (about three in four rows change from one picture to the next, most of them in one
// run: the band); with new colours, or a new texture, all of them.
void GpuDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    const auto started = std::chrono::steady_clock::now();
    const bool new_colours = colours_.update(picture);
    if (new_colours || !have_picture_ || showing_span_) {
        upload_rows(picture, 0, screen_height);
    } else {
        for_each_changed_run(picture.pixels, uploaded_, [&](std::size_t first, std::size_t end) {
            upload_rows(picture, first, end);
        });
    }
    uploaded_ = picture.pixels;
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    showing_span_ = false;
    redraw(layout);
}

// Only the runs of rows whose blended colours changed since the last span go to the texture.
void GpuDrawing::draw_span(const SpanPictures& span, const Layout& layout) {
    if (span.count == 0) {
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!showing_span_ || !have_picture_) {
        span_colours_.forget();
    }
    const auto upload = [&](std::size_t first, std::size_t end) {
        const SDL_Rect rows{0, static_cast<int>(first), screen_width,
                            static_cast<int>(end - first)};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(picture_.get(), &rows, &pixels, &pitch) != 0) {
            throw sdl_failure("cannot update the picture");
        }
        write_texture_rows(span_colours_.argb(), pixels, static_cast<std::size_t>(pitch), first,
                           end);
        SDL_UnlockTexture(picture_.get());
    };
    if (span_colours_.set(span)) {
        upload(0, screen_height);
    } else {
        for_each_marked_run(span_colours_.changed(), upload);
    }
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    showing_span_ = true;
    redraw(layout);
}

void GpuDrawing::upload_rows(const StoredPicture& picture, std::size_t first, std::size_t end) {
    const SDL_Rect rows{0, static_cast<int>(first), screen_width, static_cast<int>(end - first)};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_.get(), &rows, &pixels, &pitch) != 0) {
        throw sdl_failure("cannot update the picture");
    }
    write_texture_rows(colours_, picture.pixels, pixels, static_cast<std::size_t>(pitch), first,
                       end);
    SDL_UnlockTexture(picture_.get());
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
    render(layout);
    SDL_RenderPresent(renderer_);
}

Capture GpuDrawing::capture(const Layout& layout) {
    render(layout);
    Capture capture;
    SDL_GetRendererOutputSize(renderer_, &capture.width, &capture.height);
    capture.pixels.resize(static_cast<std::size_t>(capture.width) *
                          static_cast<std::size_t>(capture.height));
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, capture.pixels.data(),
                             capture.width * 4) != 0) {
        throw sdl_failure("cannot read the window back");
    }
    return capture;
}

std::string GpuDrawing::name() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_, &info) == 0 ? info.name : "";
}

void GpuDrawing::render(const Layout& layout) {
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
