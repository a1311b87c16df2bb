// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's window surface as the window's pixels, and the choice between it and our own.
#include "host/window/desktop_pixels.h"

#include <cstring>

#include "host/window/sdl_handles.h"
#include "host/window/x11.h"

namespace {

// Hands out the memory of SDL's window surface to draw in, sends the changed areas to the screen
// and copies the picture back. pixels() comes first: it notes the surface and its size, by which
// the next call tells whether the old picture is still there and read_back() whether the surface
// is still the one drawn in.
class SdlSurfacePixels final : public WindowPixels {
  public:
    explicit SdlSurfacePixels(SDL_Window* window) : window_(window) {}

    PixelRows pixels() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            throw sdl_failure("cannot draw in the window");
        }
        // Each pixel is then one 32-bit number, 0xRRGGBB, which read_back() relies on when it
        // copies whole rows.
        if (surface->format->BytesPerPixel != 4 || surface->format->Rmask != 0xFF0000u ||
            surface->format->Gmask != 0xFF00u || surface->format->Bmask != 0xFFu) {
            throw WindowError("the window's pixels are not 32-bit RGB");
        }
        // Compared before the fields are overwritten. The size counts too, since a new surface may
        // lie at the old one's address; the first call finds null and gives false.
        const bool kept = surface == surface_ && surface->w == width_ && surface->h == height_;
        surface_ = surface;
        width_ = surface->w;
        height_ = surface->h;
        return {surface->pixels, static_cast<std::size_t>(surface->pitch), surface->w, surface->h,
                kept};
    }

    void send(std::span<const Rect> areas) override {
        rects_.clear();
        for (const Rect& area : areas) {
            rects_.push_back({area.x, area.y, area.w, area.h});
        }
        if (!rects_.empty() && SDL_UpdateWindowSurfaceRects(window_, rects_.data(),
                                                            static_cast<int>(rects_.size())) != 0) {
            throw sdl_failure("cannot show the picture");
        }
    }

    Capture read_back() override {
        Capture capture;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        // A surface replaced since pixels() holds no drawn picture, so the capture stays empty.
        if (surface == nullptr || surface != surface_) {
            return capture;
        }
        capture.width = surface->w;
        capture.height = surface->h;
        capture.pixels.resize(static_cast<std::size_t>(surface->w) *
                              static_cast<std::size_t>(surface->h));
        const auto* source = static_cast<const unsigned char*>(surface->pixels);
        // Rows may be padded: with width 5 and pitch 32, row 2 is read from byte 64 but stored
        // from pixel 10.
        for (int y = 0; y < surface->h; ++y, source += surface->pitch) {
            std::uint32_t* row = capture.pixels.data() + static_cast<std::size_t>(y * surface->w);
            std::memcpy(row, source, static_cast<std::size_t>(surface->w) * 4);
            for (int x = 0; x < surface->w; ++x) {
                row[x] |= 0xFF000000u;  // the window has no alpha: it is opaque
            }
        }
        return capture;
    }

    std::string name() const override { return "processor, SDL's window surface"; }

  private:
    SDL_Window* window_;
    // Only compared, never dereferenced: SDL owns the surface and may have freed it.
    SDL_Surface* surface_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<SDL_Rect> rects_;
};

}  // namespace

std::unique_ptr<WindowPixels> sdl_surface_pixels(SDL_Window* window) {
    // Nothing is asked of SDL yet; an unusable surface throws at the first pixels().
    return std::make_unique<SdlSurfacePixels>(window);
}

std::unique_ptr<WindowPixels> window_pixels(SDL_Window* window) {
    if (std::unique_ptr<WindowPixels> shared = x11_shared_pixels(window)) {
        return shared;
    }
    return sdl_surface_pixels(window);
}
