// SPDX-License-Identifier: GPL-2.0-or-later
// SDL's window and renderer, and which way the picture is drawn into it.
#include "host/window/desktop_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "host/drawing/processor_drawing.h"
#include "host/drawing/span_pictures.h"
#include "host/look/motion_light.h"
#include "host/png/png_decoder.h"
#include "host/program_name.h"
#include "host/report.h"
#include "host/test_hooks.h"
#include "host/window/desktop_pixels.h"
#include "host/window/gpu_drawing.h"
#include "host/window/shader_drawing.h"
#include "host/window/x11.h"
#include "host/window/x11_refresh.h"
#include "platform/emulated/display_shape.h"
#include "window_icons.h"

namespace {

constexpr char title[] = PROGRAM_NAME;
constexpr char paused_title[] = PROGRAM_NAME " (paused: any key goes on)";
// Long enough to be read at a glance after pressing the key.
constexpr auto note_time = std::chrono::seconds(4);
// Smooth motion asked for where the display's rate is unknown: the commonest rate.
constexpr double assumed_hz = 60;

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

DesktopWindow::DesktopWindow(const Options& options) : options_(options) {
    SDL_Rect usable{0, 0, 1280, 1024};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_GetDisplayBounds(0, &usable);
    }
    const int multiple = initial_window_multiple(usable.w, usable.h);
    const WindowSize size =
        options_.geometry.value_or(WindowSize{square_columns * multiple, square_rows * multiple});
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // The desktop matches the window to the program's menu entry by this class (X11) or
    // application id (Wayland).
    SDL_SetHint("SDL_VIDEO_X11_WMCLASS", title);
    SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", title);
    title_ = title;
    window_.reset(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   size.width, size.height, flags));
    if (!window_) {
        throw sdl_failure("cannot open a window");
    }
    guard_x11_faults();  // the window is there for anyone to kill from now on
    SDL_SetWindowMinimumSize(window_.get(), screen_width, screen_height);
    set_icon();
    // The tests read the GPU's path back on a virtual X server, whose GPU is the processor.
    const bool gpu_in_software = gpu_in_software_for_test();
    if ((gpu_in_software || !x_server_without_gpu(window_.get())) && make_renderer() &&
        !gpu_in_software && draws_in_software(renderer_.get())) {
        renderer_.reset();
    }
    gpu_path_ = renderer_ != nullptr;
    if (gpu_path_) {
        drawing_ = std::make_unique<GpuDrawing>(renderer_.get());
    } else {
        draw_on_processor();
    }
    if (options_.look != Look::sharp && !use_look(options_.look)) {
        show_note("the crt look cannot be drawn here");
    }
    find_display_rate();
    motion_ = motion::chosen_motion(options_.motion, display_hz_, options_.vsync);
    if (motion_ == Motion::smooth) {
        start_refreshes();
    }
    window_manager_ = has_window_manager(window_.get());
    if (options_.fullscreen) {
        toggle_fullscreen();
    }
    // A pointer resting where the window opens is still from now on.
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    if (SDL_GetMouseFocus() == window_.get()) {
        pointer_moved(x, y);
    }
    // Now that it is made: SDL's X11 driver and GL set handlers of their own on the way.
    watch_x11_faults(window_.get());
}

// Where the drawing would be done on the processor anyway, the processor draws straight into
// the window's own pixels, without a renderer and its window-sized copy, and with no vsync
// asked for, since there it would only be a timer: the picture hand-over paces the loop.
void DesktopWindow::draw_on_processor() {
    std::unique_ptr<WindowPixels> pixels;
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        pixels = x11_shared_pixels(window_.get());
        // Without shared memory (a remote display), SDL's own surface: X11's, not one drawn
        // through a software OpenGL.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!pixels) {
        pixels = sdl_surface_pixels(window_.get());
    }
    drawing_ = std::make_unique<ProcessorDrawing>(std::move(pixels), options_.look);
}

// SDL's renderer makes the window one that OpenGL can draw into (SDL makes it again if it was
// not), so the CRT look's own context can take the renderer's place on the same window later.
bool DesktopWindow::make_renderer() {
    const Uint32 vsync = options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_.reset(SDL_CreateRenderer(
        window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync));
    return renderer_ != nullptr;
}

// On the GPU's path one drawing cannot serve both looks: the renderer cannot run a shader, and
// the shaders' context cannot share the window with the renderer's. So the drawing goes (its
// textures with it), then the renderer or the context, before the other is made.
bool DesktopWindow::use_look(Look look) {
    if (drawing_->set_look(look)) {
        look_ = look;
        return true;
    }
    if (!gpu_path_) {
        return false;  // the processor draws every look it can
    }
    const bool crt = look == Look::crt;
    if (crt && (shaders_failed_ || (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_OPENGL) == 0)) {
        return false;
    }
    retired_upload_time_ += drawing_->upload_time();
    drawing_.reset();
    renderer_.reset();
    if (crt) {
        try {
            drawing_ = std::make_unique<ShaderDrawing>(window_.get(), options_.vsync);
            look_ = look;
            return true;
        } catch (const WindowError& failure) {
            // Told once: the window goes on with the sharp look, and F6 tries no more.
            report_note(failure.what());
            shaders_failed_ = true;
        }
    }
    if (!make_renderer()) {
        throw sdl_failure("cannot draw into the window again");
    }
    drawing_ = std::make_unique<GpuDrawing>(renderer_.get());
    look_ = Look::sharp;
    return !crt;
}

// On X11 RandR's mode of the monitor under the window, exactly; else SDL's rate of the display
// the window is on, a whole number of hertz (on Wayland the output's mode); a test gives one of
// its own, on a clock of its own.
void DesktopWindow::find_display_rate() {
    if (const double scripted = refresh_hz_for_test(); scripted > 0) {
        display_hz_ = scripted;
        return;
    }
    SDL_DisplayMode mode{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
    if (const std::optional<double> randr = x11_refresh_hz(window_.get())) {
        display_hz_ = randr;
    } else if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        display_hz_ = mode.refresh_rate;
    }
    // Presenting waits for vsync on the GPU's path where it was asked for: each return is a
    // refresh beginning, which keeps the grid in step with the display.
    refreshes_follow_vsync_ = gpu_path_ && options_.vsync;
}

void DesktopWindow::switch_motion() {
    if (motion_ == Motion::smooth) {
        motion_ = Motion::exact;
        show_note("exact motion");
        return;
    }
    motion_ = Motion::smooth;
    start_refreshes();
    show_note(smooth_needs_sharp_look() ? "smooth motion with the sharp look only here"
              : display_hz_             ? "smooth motion"
                                        : "smooth motion (the display's rate taken as 60 Hz)");
}

// The processor's crt tables are made for the DAC's 64 levels, not for the light between two
// pictures' levels: there the crt look shows each refresh its newest picture.
bool DesktopWindow::smooth_needs_sharp_look() const {
    return motion_ == Motion::smooth && look_ == Look::crt && !gpu_path_;
}

// Where the processor draws, presenting waits for nothing, so on X11 the server's Present
// extension is asked when its refreshes begin.
void DesktopWindow::start_refreshes() {
    if (!refreshes_) {
        refreshes_.emplace(display_hz_.value_or(assumed_hz), RefreshGrid::Clock::now());
        if (!gpu_path_) {
            present_ = PresentRefreshes::open(window_.get());
        }
    }
    shown_until_ = RefreshGrid::Clock::now();
    shown_span_time_ = {};  // nothing to go on from
}

// The server's answers come at or after the refresh they tell of, late by as much as a few
// milliseconds (Xvfb's from a timer; one asked for after its refresh has gone by, at once with
// the time of asking). So the refreshes' phase is the earliest any of the last answers puts
// refresh count 0 at, each counted back by whole periods: a late answer never moves the grid.
// They are followed only once sixty refreshes show the server's rate to be the grid's within
// 3 % (a virtual server's refreshes need not be the rate it was given; the answers' lateness
// blurs a shorter look).
void DesktopWindow::follow(const PresentRefresh& refresh) {
    if (!first_told_ || refresh.count <= first_told_->count) {
        first_told_ = refresh;
        earliest_phase_.reset();
        return;
    }
    const std::uint64_t refreshes = refresh.count - first_told_->count;
    const auto period = refreshes_->period();
    if (!present_agrees_ && refreshes >= 60) {
        const RefreshGrid::Duration between = refresh.began - first_told_->began;
        const double ratio = between / (period * static_cast<double>(refreshes));
        present_agrees_ = std::abs(ratio - 1) < 0.03;
        if (!present_agrees_) {
            present_.reset();  // another rate than the mode's: the grid keeps its own time
            return;
        }
    }
    const RefreshGrid::TimePoint phase =
        refresh.began - std::chrono::duration_cast<RefreshGrid::Clock::duration>(
                            period * static_cast<double>(refreshes));
    // Every few seconds the earliest is looked for afresh, so a slowly drifting clock is followed.
    if (!earliest_phase_ || phase < *earliest_phase_ || ++answers_since_earliest_ > 256) {
        earliest_phase_ = phase;
        answers_since_earliest_ = 0;
    }
    if (present_agrees_) {
        refreshes_->set_phase(*earliest_phase_);
    }
}

std::optional<RefreshGrid::TimePoint> DesktopWindow::next_refresh() const {
    if (motion_ != Motion::smooth || !refreshes_) {
        return std::nullopt;
    }
    return refreshes_->next_after(shown_until_);
}

// A span is drawn once it has ended, so that every picture of it has come: seen one refresh
// late. A picture still to come is waited for until half a refresh has gone by, then the span
// is drawn with what there is (a stalled intro, a pause), its newest picture standing in.
bool DesktopWindow::show_refresh(const RecentPictures& recent, const StoredPicture*& shown) {
    shown = nullptr;
    if (!refreshes_) {
        return true;
    }
    if (present_) {
        present_->take(told_);
        for (const PresentRefresh& refresh : told_) {
            follow(refresh);
            if (!present_) {
                break;
            }
        }
    }
    const RefreshGrid::TimePoint now = RefreshGrid::Clock::now();
    const RefreshGrid::TimePoint end = refreshes_->last_at_or_before(now);
    if (end <= shown_until_ || recent.timeline.number == 0) {
        shown_until_ = std::max(shown_until_, end);
        return true;
    }
    const auto period =
        std::chrono::duration_cast<RefreshGrid::Clock::duration>(refreshes_->period());
    // From where the last refresh's span ended, so that no time is lost or counted twice when
    // the grid moves towards the display's refreshes; a whole span after a refresh skipped.
    // (the intro's clock, given afresh at each retrace, is carried on from the last span's end
    // itself, not worked out again to another rounding).
    RefreshGrid::TimePoint begin = end - period;
    const bool end_to_end = begin - shown_until_ < period / 2 && shown_until_ - begin < period / 2;
    if (end_to_end) {
        begin = shown_until_;
    }
    // A new timeline (the intro resynchronised after falling behind) may put the intro's clock
    // back: a span never begins before the last one ended, so no picture's time counts twice.
    motion::Span span{end_to_end && shown_span_time_.end > 0 ? shown_span_time_.end
                                                             : recent.timeline.periods_at(begin),
                      recent.timeline.periods_at(end)};
    span.begin = std::max(span.begin, shown_span_time_.end);
    span.end = std::max(span.end, span.begin);
    const double last_needed = std::ceil(span.end) - 1;
    const StoredPicture* newest = recent.history.newest();
    const bool waiting = newest == nullptr || static_cast<double>(newest->number) < last_needed;
    if (waiting && !recent.paused && now < end + period / 2) {
        return false;
    }
    shown_span_ = span_pictures(recent.history, span);
    shown_span_time_ = span;
    shown_until_ = end;
    if (shown_span_.count == 0) {
        return true;
    }
    shown = &shown_span_.newest();
    if (visible()) {
        drawing_->draw_span(shown_span_, layout());
        if (refreshes_follow_vsync_) {
            refreshes_->observed(RefreshGrid::Clock::now());
        }
    }
    return true;
}

void DesktopWindow::switch_look(const StoredPicture* on_screen) {
    const Look wanted = look_ == Look::sharp ? Look::crt : Look::sharp;
    const PictureDrawing* before = drawing_.get();
    if (!use_look(wanted)) {
        show_note("the crt look cannot be drawn here");
        return;
    }
    show_note(wanted == Look::sharp       ? "sharp look"
              : smooth_needs_sharp_look() ? "crt look, with exact motion here"
                                          : "crt look");
    if (!visible()) {
        return;
    }
    if (drawing_.get() != before && on_screen != nullptr) {
        drawing_->draw(*on_screen, layout());  // a new drawing has no picture yet
    } else {
        drawing_->redraw(layout());
    }
}

DesktopWindow::~DesktopWindow() {
    SDL_ShowCursor(SDL_ENABLE);
}

bool DesktopWindow::visible() const {
    return (SDL_GetWindowFlags(window_.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == 0;
}

void DesktopWindow::drawable_size(int& width, int& height) const {
    if (renderer_ && SDL_GetRendererOutputSize(renderer_.get(), &width, &height) == 0) {
        return;
    }
    if (gpu_path_) {  // the CRT look's own context
        SDL_GL_GetDrawableSize(window_.get(), &width, &height);
        return;
    }
    SDL_GetWindowSizeInPixels(window_.get(), &width, &height);
}

Layout DesktopWindow::layout() const {
    int width = 0;
    int height = 0;
    drawable_size(width, height);
    return layout_for(width, height, options_.aspect, options_.integer_scale);
}

void DesktopWindow::show(const StoredPicture& picture) {
    if (!visible()) {
        return;  // the intro keeps its time; nothing is converted for a window nobody sees
    }
    drawing_->draw(picture, layout());
}

// The icons of the desktop entry, each drawn for its size from the intro's own picture
// (scripts/make-icon). SDL hands one picture to every video driver, which the largest serves
// best; on X11 the window offers them all, so a taskbar's 16 px shows the one drawn for 16 px.
void DesktopWindow::set_icon() {
    std::vector<RgbaImage> icons;
    for (const std::span<const std::uint8_t> file : window_icons) {
        RgbaImage icon = decode_png_rgba(file);
        if (!icon.pixels.empty()) {
            icons.push_back(std::move(icon));
        }
    }
    if (icons.empty()) {
        return;
    }
    std::sort(icons.begin(), icons.end(),
              [](const RgbaImage& a, const RgbaImage& b) { return a.width < b.width; });
    RgbaImage& largest = icons.back();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        largest.pixels.data(), static_cast<int>(largest.width), static_cast<int>(largest.height),
        32, static_cast<int>(largest.width * 4), SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
        SDL_SetWindowIcon(window_.get(), surface);
        SDL_FreeSurface(surface);
    }
    offer_x11_icons(window_.get(), icons);
}

void DesktopWindow::show_paused(bool paused) {
    paused_ = paused;
    refresh_title();
}

void DesktopWindow::show_note(const std::string& note) {
    note_ = note;
    note_until_ = std::chrono::steady_clock::now() + note_time;
    refresh_title();
}

void DesktopWindow::refresh_title() {
    if (!note_.empty() && std::chrono::steady_clock::now() >= note_until_) {
        note_.clear();
    }
    std::string wanted = !note_.empty() ? std::string(title) + " \u2014 " + note_
                         : paused_      ? paused_title
                                        : title;
    if (wanted != title_) {
        title_ = std::move(wanted);
        set_window_title(window_.get(), title_);
    }
}

void DesktopWindow::pointer_moved(int x, int y) {
    // The layout is in the drawable's pixels, which a high-DPI window has more of than points.
    int points_w = 1;
    int points_h = 1;
    SDL_GetWindowSize(window_.get(), &points_w, &points_h);
    int pixels_w = points_w;
    int pixels_h = points_h;
    drawable_size(pixels_w, pixels_h);
    const Rect picture = layout().target;
    const int px = x * pixels_w / std::max(points_w, 1);
    const int py = y * pixels_h / std::max(points_h, 1);
    const bool over = px >= picture.x && px < picture.x + picture.w && py >= picture.y &&
                      py < picture.y + picture.h;
    pointer_.moved(IdlePointer::Clock::now(), over);
    update_pointer();
}

void DesktopWindow::pointer_left() {
    pointer_.left();
    update_pointer();
}

void DesktopWindow::update_pointer() {
    const bool hide = fullscreen_ || pointer_.hidden(IdlePointer::Clock::now());
    if (hide != pointer_hidden_) {
        pointer_hidden_ = hide;
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
    }
}

void DesktopWindow::redraw() {
    if (visible()) {
        drawing_->redraw(layout());
    }
}

void DesktopWindow::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    update_pointer();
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

Capture DesktopWindow::capture() {
    return drawing_->capture(layout());
}
