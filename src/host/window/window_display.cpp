// SPDX-License-Identifier: GPL-2.0-or-later
// The window's side of a live run: SDL's events, the pictures and the screenshots.
#include "host/window/window_display.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "host/png/screenshot.h"
#include "host/report.h"
#include "host/window/pictures_folder.h"
#include "host/window/sdl_handles.h"
#include "host/window/wayland.h"
#include "host/window/x11.h"

namespace {

// Desktop events are looked at no less often than this, however long the wait.
constexpr auto event_interval = std::chrono::milliseconds(10);

}  // namespace

WindowDisplay::WindowDisplay(const Options& options)
    : window_(std::make_unique<DesktopWindow>(options)) {}

// SDL cannot wait on a descriptor of ours, and a signal handler cannot push an SDL event, so the
// wait blocks on the one wake pipe (poked by the intro's thread for every picture, and by the
// signals): a picture is shown the moment it is published. The desktop's own events are looked
// at before each wait and after at most 10 ms of it, so a key or a close is never later than that.
UserRequests WindowDisplay::take_events(const Waiting& waiting, KeyQueue& keys) {
    end_if_the_compositor_went_away();
    window_->show_paused(waiting.paused);
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_FALSE) {
        pollfd wake{waiting.wake_descriptor, POLLIN, 0};
        const auto timeout = std::min(waiting.timeout, event_interval);
        ::poll(&wake, 1, static_cast<int>(timeout.count()));
    }
    UserRequests requests;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (!handle(event, requests, keys)) {
            break;
        }
    }
    window_->update_pointer();
    end_if_the_compositor_went_away();
    if (take_window_destroyed()) {
        ++requests.closes;  // by another client: a close like any other
    }
    return requests;
}

// Once the connection has failed, SDL and libdecor must not be asked to read from it again: on
// Debian 12 a second read can block for ever on the connection's lock.
void WindowDisplay::end_if_the_compositor_went_away() const {
    if (wayland_connection_lost(window_->sdl_window())) {
        throw WindowError("the display went away (the Wayland compositor closed the connection)");
    }
}

bool WindowDisplay::handle(const SDL_Event& event, UserRequests& requests, KeyQueue& keys) {
    switch (event.type) {
        case SDL_QUIT:
            ++requests.closes;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                ++requests.closes;
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                window_->pointer_left();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                window_->redraw();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            typed_.clear();
            const auto command = router_.route(
                event.key.keysym.scancode, static_cast<SDL_Keymod>(event.key.keysym.mod),
                event.type == SDL_KEYDOWN, event.key.repeat != 0, typed_);
            if (!typed_.empty()) {
                keys.type(typed_);
            }
            if (command == KeyRouter::Command::toggle_fullscreen) {
                window_->toggle_fullscreen();
            } else if (command == KeyRouter::Command::screenshot) {
                save_screenshot_of_screen();
            } else if (command == KeyRouter::Command::switch_look) {
                window_->switch_look(on_screen_);
            } else if (command == KeyRouter::Command::switch_motion) {
                window_->switch_motion();
            } else if (command == KeyRouter::Command::pause) {
                requests.pause = true;
                return false;
            }
            break;
        }
        case SDL_MOUSEMOTION:
            window_->pointer_moved(event.motion.x, event.motion.y);
            break;
        case SDL_RENDER_TARGETS_RESET:
            window_->redraw();
            break;
        case SDL_RENDER_DEVICE_RESET:
            window_->recreate_textures();
            break;
        default:
            break;
    }
    return true;
}

bool WindowDisplay::show(const StoredPicture& picture) {
    end_if_the_compositor_went_away();
    window_->show(picture);
    on_screen_ = &picture;
    return true;
}

std::optional<RetraceClock::TimePoint> WindowDisplay::next_refresh() {
    return window_->next_refresh();
}

bool WindowDisplay::show_refresh(const RecentPictures& recent) {
    end_if_the_compositor_went_away();
    const StoredPicture* shown = nullptr;
    const bool drawn = window_->show_refresh(recent, shown);
    if (shown != nullptr) {
        on_screen_ = shown;
    }
    return drawn;
}

void WindowDisplay::hand_back() {
    if (window_) {
        renderer_ = window_->renderer_name();
        upload_time_ = window_->upload_time();
        window_.reset();
    }
}

// In the user's pictures folder, told on stderr and for a moment in the title (stderr is out of
// sight when the desktop's menu started the program); a failure is told the same way, and the
// intro goes on.
void WindowDisplay::save_screenshot_of_screen() {
    if (on_screen_ == nullptr) {
        return;
    }
    const EnvironmentLookup environment = [](const char* name) { return std::getenv(name); };
    try {
        const ScreenshotFiles files =
            save_screenshot(on_screen_->view(), screenshot_folder(environment));
        // The folder's name is the user's: spelled out, so it cannot send commands.
        report_note("picture " + std::to_string(on_screen_->number) + " saved as " +
                    std::filesystem::absolute(files.picture).lexically_normal().string() + " and " +
                    std::filesystem::absolute(files.four_by_three).lexically_normal().string());
        window_->show_note("saved as " + visible(with_home_as_tilde(files.picture, environment)));
    } catch (const std::exception& failure) {
        report_note(failure.what());
        window_->show_note(visible(failure.what()));
    }
}
