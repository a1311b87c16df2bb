// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop window: an SDL window and renderer, the way the picture is drawn into it, the
// look it is drawn with, and the fullscreen toggle. Lives on the main thread.
#pragma once

#include <SDL.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/drawing/geometry.h"
#include "host/drawing/picture_drawing.h"
#include "host/drawing/span_pictures.h"
#include "host/drawing/window_pixels.h"
#include "host/live/live_display.h"
#include "host/live/refresh_grid.h"
#include "host/options.h"
#include "host/window/idle_pointer.h"
#include "host/window/sdl_handles.h"
#include "host/window/x11_present.h"
#include "platform/emulated/presenter.h"

class DesktopWindow {
  public:
    // Opens the window; SDL's video subsystem must be running. Throws WindowError.
    explicit DesktopWindow(const Options& options);
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;
    ~DesktopWindow();

    // Converts and uploads the picture and shows it, unless the window cannot be seen.
    void show(const StoredPicture& picture);
    // Draws the last picture again (the window was resized or uncovered).
    void redraw();
    void toggle_fullscreen();
    bool fullscreen() const { return fullscreen_; }
    // The title says so while the intro is paused.
    void show_paused(bool paused);
    // The title says `note` for a few seconds (where a screenshot went), then what it said.
    void show_note(const std::string& note);
    // What the title says, as the desktop shows it (on X11, SDL keeps only a plain ASCII copy).
    const std::string& shown_title() const { return title_; }
    // The mouse pointer moved to (x, y) in the window's coordinates, or left the window.
    void pointer_moved(int x, int y);
    void pointer_left();
    // Hides the pointer once it has rested over the picture for a moment (and always while
    // fullscreen), and shows it again when it has moved.
    void update_pointer();
    // The textures were lost with the graphics device; they come back with the next picture.
    void recreate_textures() { drawing_->recreate_textures(); }
    // From the sharp look to the CRT's or back, drawing `on_screen` (the picture the window
    // shows, if any) at once; the title says which look is on, or that the CRT's cannot be had.
    void switch_look(const StoredPicture* on_screen);
    Look look() const { return look_; }

    // Exact motion (the newest picture) or smooth (each refresh the light of its own span of
    // the intro's clock), first as motion::chosen_motion says for the display's rate.
    Motion motion() const { return motion_; }
    // F7: the other one, said in the title.
    void switch_motion();
    // With smooth motion: when the display's next refresh begins, and at it the light of the
    // span that has just ended drawn (false while a picture of it is still to come). The
    // picture the window shows is then the span's newest, else nullptr.
    std::optional<RefreshGrid::TimePoint> next_refresh() const;
    bool show_refresh(const RecentPictures& recent, const StoredPicture*& shown);
    // The pictures and times of the span last drawn (kept in the history until it moves on),
    // and the span of the intro's clock it covered.
    const SpanPictures& shown_span() const { return shown_span_; }
    motion::Span shown_span_time() const { return shown_span_time_; }
    // Whether smooth motion's refreshes follow the display's own (vsync, or the X server's
    // Present extension), not only its rate.
    bool follows_display_refreshes() const { return refreshes_follow_vsync_ || present_agrees_; }
    // The display's refresh rate, where it is known.
    std::optional<double> display_hz() const { return display_hz_; }

    // What the window shows of the last picture, drawn again first if the window changed since.
    Capture capture();

    Layout layout() const;
    SDL_Window* sdl_window() const { return window_.get(); }
    std::string renderer_name() const { return drawing_->name(); }
    // Time spent converting and uploading pictures, by every drawing the window has had.
    std::chrono::steady_clock::duration upload_time() const {
        return retired_upload_time_ + drawing_->upload_time();
    }

  private:
    bool visible() const;
    void set_icon();
    void draw_on_processor();
    // SDL's renderer, which the GPU's drawing for the sharp look draws with; false when SDL has
    // none for this window.
    bool make_renderer();
    // Draws with `look` from now on, replacing the drawing on the GPU's path where it cannot;
    // false, staying with the look it had, where none can.
    bool use_look(Look look);
    // The drawable's size in pixels, which a high-DPI window has more of than points.
    void drawable_size(int& width, int& height) const;

    Options options_;
    // Declared in the order they are made, so they go in the opposite one: textures first.
    SdlWindow window_;
    SdlRenderer renderer_;  // none when the processor draws straight into the window
    std::unique_ptr<PictureDrawing> drawing_;
    // Where the GPU draws: SDL's renderer for the sharp look, the window's own OpenGL context
    // for the CRT's. Else the processor draws every look it can.
    bool gpu_path_ = false;
    bool shaders_failed_ = false;  // the CRT look's shaders could not be had: not tried again
    Look look_ = Look::sharp;
    std::chrono::steady_clock::duration retired_upload_time_{};
    bool window_manager_ = true;
    bool fullscreen_ = false;
    SDL_Rect windowed_{};  // where the window was before fullscreen, when we placed it
    void refresh_title();

    // Smooth motion's refreshes: a grid at the display's rate, kept in step with vsync where
    // presenting waits for it (the GPU's path with vsync), else on its own.
    void find_display_rate();
    bool smooth_needs_sharp_look() const;
    void start_refreshes();
    // A refresh the X server told of: followed once its count and times agree with the rate.
    void follow(const PresentRefresh& refresh);
    std::optional<double> display_hz_;
    Motion motion_ = Motion::exact;
    std::optional<RefreshGrid> refreshes_;
    bool refreshes_follow_vsync_ = false;
    // On the processor's path of an X server with Present: its refreshes.
    std::unique_ptr<PresentRefreshes> present_;
    std::vector<PresentRefresh> told_;
    std::optional<PresentRefresh> first_told_;
    std::optional<RefreshGrid::TimePoint> earliest_phase_;  // of refresh count 0 of first_told_
    int answers_since_earliest_ = 0;
    bool present_agrees_ = false;
    RefreshGrid::TimePoint shown_until_{};  // the end of the last span drawn
    SpanPictures shown_span_;
    motion::Span shown_span_time_;

    bool paused_ = false;
    std::string note_;
    std::chrono::steady_clock::time_point note_until_{};
    std::string title_;  // as last set
    IdlePointer pointer_;
    bool pointer_hidden_ = false;
};
