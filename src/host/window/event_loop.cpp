// The main thread's loop: events in, pictures out.
#include "host/window/event_loop.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/interrupt_requests.h"
#include "host/png/screenshot.h"
#include "host/window/keys.h"
#include "host/window/x11_faults.h"

namespace {

// Events are looked at no less often than this even when no picture comes.
constexpr auto event_interval = std::chrono::milliseconds(10);

class Loop {
  public:
    Loop(Display& display, LivePresenter& presenter, EventLoopObserver* observer)
        : display_(display), presenter_(presenter), observer_(observer) {}

    // Everything that came from the desktop since the last call.
    void handle_events() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        if (take_window_destroyed()) {
            ++closes_;  // by another client: a close like any other
        }
        presenter_.count_stop_requests(interrupt_requests() + closes_);
        display_.show_paused(presenter_.paused());
    }

    void show(const StoredPicture& picture) {
        display_.show(picture);
        on_screen_ = &picture;
        ++shown_;
        if (observer_ != nullptr) {
            observer_->shown(picture, display_);
        }
    }

    std::uint64_t shown() const { return shown_; }

  private:
    void handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                ++closes_;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    ++closes_;
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    display_.redraw();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                typed_.clear();
                const auto command = router_.route(
                    event.key.keysym.scancode, static_cast<SDL_Keymod>(event.key.keysym.mod),
                    event.type == SDL_KEYDOWN, event.key.repeat != 0, typed_);
                if (command == KeyRouter::Command::toggle_fullscreen) {
                    display_.toggle_fullscreen();
                } else if (command == KeyRouter::Command::screenshot) {
                    save_screenshot_of_screen();
                } else if (command == KeyRouter::Command::pause) {
                    presenter_.pause();
                }
                if (!typed_.empty()) {
                    presenter_.type(typed_);
                    if (observer_ != nullptr) {
                        observer_->typed(typed_);
                    }
                }
                break;
            }
            case SDL_RENDER_TARGETS_RESET:
                display_.redraw();
                break;
            case SDL_RENDER_DEVICE_RESET:
                display_.recreate_textures();
                break;
            default:
                break;
        }
    }

    // In the current folder, told on stderr; a failure is told too, and the intro goes on.
    void save_screenshot_of_screen() {
        if (on_screen_ == nullptr) {
            return;
        }
        try {
            const ScreenshotFiles files = save_screenshot(on_screen_->view(), ".");
            std::fprintf(stderr, "intro: picture %llu saved as %s and %s\n",
                         static_cast<unsigned long long>(on_screen_->number),
                         std::filesystem::absolute(files.picture).lexically_normal().c_str(),
                         std::filesystem::absolute(files.four_by_three).lexically_normal().c_str());
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "intro: %s\n", failure.what());
        }
    }

    Display& display_;
    LivePresenter& presenter_;
    // What the window shows: the mailbox keeps it until the next picture is taken.
    const StoredPicture* on_screen_ = nullptr;
    EventLoopObserver* observer_;
    KeyRouter router_;
    std::vector<std::uint8_t> typed_;
    int closes_ = 0;
    std::uint64_t shown_ = 0;
};

}  // namespace

EventLoopResult run_event_loop(const Options& options, EventLoopObserver* observer) {
    EventLoopResult result;
    std::unique_ptr<Display> display;
    try {
        display = std::make_unique<Display>(options);
    } catch (const DisplayError& failure) {
        result.outcome.error = failure.what();
        return result;
    }
    // After the window is made: SDL's X11 driver and GL set handlers of their own on the way.
    watch_x11_faults(display->window());

    PictureMailbox mailbox;
    std::optional<FrameLimit> limit;
    if (options.loop_frames) {
        limit.emplace(*options.loop_frames);
    }
    LivePresenter presenter(mailbox, limit, RetraceClock::Clock::now());

    Loop loop(*display, presenter, observer);
    const auto close_window = [&] {
        result.upload_time = display->upload_time();
        result.renderer = display->renderer_name();
        result.pictures_shown = loop.shown();
        display.reset();
    };
    result.outcome = run_live(presenter, [&] {
        try {
            while (true) {
                loop.handle_events();
                if (const StoredPicture* picture = mailbox.wait_newest(event_interval)) {
                    loop.show(*picture);
                } else if (mailbox.closed()) {
                    break;
                }
            }
        } catch (...) {
            close_window();
            throw;
        }
        close_window();
        return true;
    });

    result.retraces = presenter.times();
    return result;
}
