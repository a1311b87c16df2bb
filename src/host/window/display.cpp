// SDL's window, renderer and textures.
#include "host/window/display.h"

#include <algorithm>

#include "host/png/png_decoder.h"
#include "host/window/texture_rows.h"
#include "host/window/window_manager.h"
#include "host/window/x11_faults.h"
#include "host/window/x_server.h"
#include "window_icon_png.h"

namespace {

constexpr char title[] = "intro";
constexpr char paused_title[] = "intro (paused: any key goes on)";

std::string sdl_failure(const std::string& what) {
    return what + ": " + SDL_GetError();
}

void set_fullscreen_cursor(bool fullscreen) {
    SDL_ShowCursor(fullscreen ? SDL_DISABLE : SDL_ENABLE);
}

// Whether the renderer draws on the processor after all: SDL's own software renderer, or
// OpenGL by Mesa's llvmpipe, softpipe or swrast (a VM, remote desktop, Xvfb, a missing driver).
// Those spend a core on the two-step scaling, and the vsync they offer is a timer.
bool draws_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 || SDL_strcmp(info.name, "software") == 0) {
        return true;
    }
    if (SDL_strncmp(info.name, "opengl", 6) != 0) {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned gl_renderer = 0x1F01;
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string != nullptr ? get_string(gl_renderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (SDL_strstr(text, software) != nullptr) {
            return true;
        }
    }
    return false;
}

}  // namespace

Display::Display(const Options& options) : options_(options) {
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_GetDisplayBounds(0, &usable);
    }
    const int multiple = initial_window_multiple(usable.w, usable.h);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The desktop matches the window to the program's menu entry by this class.
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", title);
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   320 * multiple, 240 * multiple, flags));
    if (!window_) {
        throw DisplayError(sdl_failure("cannot open a window"));
    }
    guard_x11_faults();  // the window is there for anyone to kill from now on
    SDL_SetWindowMinimumSize(window_.get(), screen_width, screen_height);
    set_icon();
    if (x_server_without_gpu(window_.get())) {
        use_software_renderer();
    }
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!renderer_) {
        renderer_.reset(SDL_CreateRenderer(
            window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync));
    }
    if (!renderer_) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1,
                                           SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    }
    if (renderer_ && !on_processor_ && draws_in_software(renderer_.get())) {
        use_software_renderer();
    }
    if (!renderer_) {
        throw DisplayError(sdl_failure("cannot draw in the window"));
    }
    recreate_textures();
    window_manager_ = has_window_manager(window_.get());
    if (options_.fullscreen) {
        toggle_fullscreen();
    }
}

// SDL's software renderer, drawing into the window's own pixels (shared memory on X11) rather
// than a texture of another renderer, and presenting as soon as a picture is drawn: the picture
// hand-over paces the loop, so no vsync is asked for that would only be a timer.
void Display::use_software_renderer() {
    renderer_.reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_.reset(
        SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    on_processor_ = true;
}

Display::~Display() {
    SDL_ShowCursor(SDL_ENABLE);
}

void Display::recreate_textures() {
    prescaled_.reset();
    prescaled_x_ = prescaled_y_ = 0;
    window_sized_.reset();
    window_sized_current_ = false;
    picture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, screen_width, screen_height));
    if (!picture_) {
        throw DisplayError(sdl_failure("cannot make the picture's texture"));
    }
    SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
    have_picture_ = false;
    colours_ = DacColours();  // conversion restarts with the next picture's DAC
}

std::string Display::renderer_name() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "";
}

bool Display::visible() const {
    return (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

Layout Display::layout() const {
    int width = 0;
    int height = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) {
        SDL_GetWindowSize(window_.get(), &width, &height);
    }
    return layout_for(width, height, options_.aspect, options_.integer_scale);
}

void Display::show(const StoredPicture& picture) {
    if (!visible()) {
        return;  // the intro keeps its time; nothing is converted for a window nobody sees
    }
    const auto started = std::chrono::steady_clock::now();
    colours_.update(picture);
    if (on_processor_) {
        last_ = picture;
        have_picture_ = true;
        const Layout current = layout();
        scale_on_processor(current);
        upload_time_ += std::chrono::steady_clock::now() - started;
        draw_on_processor(current);
        SDL_RenderPresent(renderer_.get());
        return;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_.get(), nullptr, &pixels, &pitch) != 0) {
        throw DisplayError(sdl_failure("cannot update the picture"));
    }
    write_texture_rows(colours_, picture.pixels, pixels, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(picture_.get());
    upload_time_ += std::chrono::steady_clock::now() - started;
    have_picture_ = true;
    draw();
    SDL_RenderPresent(renderer_.get());
}

// The icon of the desktop entry, a piece of the intro's own picture (scripts/make-icon).
void Display::set_icon() {
    RgbaImage icon = decode_png_rgba(window_icon_png);
    if (icon.pixels.empty()) {
        return;
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.pixels.data(), static_cast<int>(icon.width), static_cast<int>(icon.height), 32,
        static_cast<int>(icon.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_.get(), surface);
        SDL_FreeSurface(surface);
    }
}

void Display::show_paused(bool paused) {
    if (paused != paused_) {
        paused_ = paused;
        SDL_SetWindowTitle(window_.get(), paused ? paused_title : title);
    }
}

void Display::redraw() {
    if (visible()) {
        draw();
        SDL_RenderPresent(renderer_.get());
    }
}

void Display::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    set_fullscreen_cursor(fullscreen_);
    if (window_manager_) {
        SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    // Nobody would act on SDL's request, and SDL would draw for a size the window never got:
    // the window covers its display itself, without a border, and goes back the same way.
    SDL_Window* window = window_.get();
    if (fullscreen_) {
        SDL_GetWindowPosition(window, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{0, 0, windowed_.w, windowed_.h};
        SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)), &bounds);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window, windowed_.x, windowed_.y);
    }
}

void Display::make_prescaled(const Layout& layout) {
    if (prescaled_ && prescaled_x_ == layout.prescale_x && prescaled_y_ == layout.prescale_y) {
        return;
    }
    prescaled_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, screen_width * layout.prescale_x,
                                       screen_height * layout.prescale_y));
    if (!prescaled_) {
        prescaled_x_ = prescaled_y_ = 0;
        throw DisplayError(sdl_failure("cannot make the scaling texture"));
    }
    SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
    prescaled_x_ = layout.prescale_x;
    prescaled_y_ = layout.prescale_y;
}

void Display::scale_on_processor(const Layout& layout) {
    scaler_.set_layout(layout);
    int width = 0;
    int height = 0;
    if (window_sized_) {
        SDL_QueryTexture(window_sized_.get(), nullptr, nullptr, &width, &height);
    }
    if (!window_sized_ || width != scaler_.width() || height != scaler_.height()) {
        // In the window's own format when that is 32-bit RGB, so that drawing it is a copy.
        const Uint32 window_format = SDL_GetWindowPixelFormat(window_.get());
        const Uint32 format = window_format == SDL_PIXELFORMAT_RGB888
                                  ? Uint32{SDL_PIXELFORMAT_RGB888}
                                  : Uint32{SDL_PIXELFORMAT_ARGB8888};
        window_sized_.reset(SDL_CreateTexture(renderer_.get(), format, SDL_TEXTUREACCESS_STREAMING,
                                              scaler_.width(), scaler_.height()));
        if (!window_sized_) {
            throw DisplayError(sdl_failure("cannot make the window's texture"));
        }
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(window_sized_.get(), nullptr, &pixels, &pitch) != 0) {
        throw DisplayError(sdl_failure("cannot update the picture"));
    }
    scaler_.scale(colours_, last_.pixels, pixels, static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(window_sized_.get());
    window_sized_current_ = true;
}

// The texture one to one into the target, and black only where the letterbox is.
void Display::draw_on_processor(const Layout& layout) {
    int width = 0;
    int height = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
    const Rect& t = layout.target;
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    if (!have_picture_) {
        SDL_RenderClear(renderer_.get());
        return;
    }
    const SDL_Rect bars[] = {{0, 0, width, t.y},
                             {0, t.y + t.h, width, height - t.y - t.h},
                             {0, t.y, t.x, t.h},
                             {t.x + t.w, t.y, width - t.x - t.w, t.h}};
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            SDL_RenderFillRect(renderer_.get(), &bar);
        }
    }
    const SDL_Rect target{t.x, t.y, t.w, t.h};
    SDL_RenderCopy(renderer_.get(), window_sized_.get(), nullptr, &target);
}

void Display::draw() {
    const Layout current = layout();
    if (on_processor_) {
        if (have_picture_ && (!window_sized_current_ || scaler_.width() != current.target.w ||
                              scaler_.height() != current.target.h)) {
            scale_on_processor(current);  // the window changed since the picture was scaled
        }
        draw_on_processor(current);
        return;
    }
    const SDL_Rect target{current.target.x, current.target.y, current.target.w, current.target.h};
    if (have_picture_ && current.smooth()) {
        make_prescaled(current);
        SDL_SetRenderTarget(renderer_.get(), prescaled_.get());
        SDL_RenderCopy(renderer_.get(), picture_.get(), nullptr, nullptr);
        SDL_SetRenderTarget(renderer_.get(), nullptr);
    }
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    if (have_picture_) {
        SDL_RenderCopy(renderer_.get(), current.smooth() ? prescaled_.get() : picture_.get(),
                       nullptr, &target);
    }
}

Capture Display::capture() {
    draw();
    Capture capture;
    SDL_GetRendererOutputSize(renderer_.get(), &capture.width, &capture.height);
    capture.pixels.resize(static_cast<std::size_t>(capture.width) *
                          static_cast<std::size_t>(capture.height));
    if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                             capture.pixels.data(), capture.width * 4) != 0) {
        throw DisplayError(sdl_failure("cannot read the window back"));
    }
    return capture;
}
