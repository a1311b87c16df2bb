// SPDX-License-Identifier: GPL-2.0-or-later
// One texture the window's size, written by the processor, and only the letterbox filled.
#include "host/window/processor_drawing.h"

#include <cstddef>

void ProcessorDrawing::recreate_textures() {
    window_sized_.reset();
    window_sized_current_ = false;
    have_picture_ = false;
    colours_ = DacColours();  // conversion restarts with the next picture's DAC
}

void ProcessorDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    const auto started = std::chrono::steady_clock::now();
    colours_.update(picture);
    last_ = picture;
    have_picture_ = true;
    scale(layout);
    upload_time_ += std::chrono::steady_clock::now() - started;
    copy(layout);
}

void ProcessorDrawing::redraw(const Layout& layout) {
    if (have_picture_ && (!window_sized_current_ || scaler_.width() != layout.target.w ||
                          scaler_.height() != layout.target.h)) {
        scale(layout);  // the window changed since the picture was scaled
    }
    copy(layout);
}

void ProcessorDrawing::scale(const Layout& layout) {
    scaler_.set_layout(layout);
    int width = 0;
    int height = 0;
    if (window_sized_) {
        SDL_QueryTexture(window_sized_.get(), nullptr, nullptr, &width, &height);
    }
    if (!window_sized_ || width != scaler_.width() || height != scaler_.height()) {
        // In the window's own format when that is 32-bit RGB, so that drawing it is a copy.
        const Uint32 window_format = SDL_GetWindowPixelFormat(window_);
        const Uint32 format = window_format == SDL_PIXELFORMAT_RGB888
                                  ? Uint32{SDL_PIXELFORMAT_RGB888}
                                  : Uint32{SDL_PIXELFORMAT_ARGB8888};
        window_sized_.reset(SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING,
                                              scaler_.width(), scaler_.height()));
        if (!window_sized_) {
            throw sdl_failure("cannot make the window's texture");
        }
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(window_sized_.get(), nullptr, &pixels, &pitch) != 0) {
        throw sdl_failure("cannot update the picture");
    }
    scaler_.scale(colours_, last_.pixels, pixels, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(window_sized_.get());
    window_sized_current_ = true;
}

// The texture one to one into the target, and black only where the letterbox is.
void ProcessorDrawing::copy(const Layout& layout) {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Rect& t = layout.target;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (!have_picture_) {
        SDL_RenderClear(renderer_);
        return;
    }
    const SDL_Rect bars[] = {{0, 0, width, t.y},
                             {0, t.y + t.h, width, height - t.y - t.h},
                             {0, t.y, t.x, t.h},
                             {t.x + t.w, t.y, width - t.x - t.w, t.h}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_RenderFillRect(renderer_, &bar);
        }
    }
    const SDL_Rect target{t.x, t.y, t.w, t.h};
    SDL_RenderCopy(renderer_, window_sized_.get(), nullptr, &target);
}
