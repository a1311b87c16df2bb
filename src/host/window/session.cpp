// The main thread's loop: events in, pictures out.
#include "host/window/session.h"

#include <ctime>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "host/interrupt_requests.h"
#include "host/window/keys.h"
#include "platform/emulated/emulated_pc.h"

namespace {

// Events are looked at no less often than this even when no picture comes.
constexpr auto event_interval = std::chrono::milliseconds(10);

// Counts the calling thread's CPU time alone, so it has to be called on the thread being measured.
std::chrono::nanoseconds thread_cpu_time() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Holds references only. run_session() destroys the display while its Loop is still in scope, so
// after that neither show() nor handle_events() may be called.
class Loop {
  public:
    Loop(Display& display, WindowPresenter& presenter, SessionObserver* observer)
        : display_(display), presenter_(presenter), observer_(observer) {}

    // Everything that came from the desktop since the last call.
    void handle_events() {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        // Interrupts and closes add up: one Ctrl+C and one closed window make 2, which asks for
        // the abort. Both tests run in the same pass, so two requests arriving together still ask
        // to leave first. leaving_ keeps request_leave() to a single call.
        const int requests = interrupt_requests() + closes_;
        if (requests >= 1 && !leaving_) {
            leaving_ = true;
            presenter_.request_leave();
        }
        if (requests >= 2) {
            presenter_.request_abort();
        }
    }

    void show(const StoredPicture& picture) {
        // If this throws, the picture is neither counted nor passed to the observer.
        display_.show(picture);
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
                // One close counts once because window_availability() sets
                // SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE to 0; otherwise SDL would add an SDL_QUIT for
                // the last window, and a single click would count as 2.
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    ++closes_;
                } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    display_.redraw();
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                // The buffer is reused from key to key, so it is emptied before route() gets it.
                typed_.clear();
                const auto command = router_.route(
                    event.key.keysym.scancode, static_cast<SDL_Keymod>(event.key.keysym.mod),
                    event.type == SDL_KEYDOWN, event.key.repeat != 0, typed_);
                if (command == KeyRouter::Command::toggle_fullscreen) {
                    display_.toggle_fullscreen();
                }
                presenter_.type(typed_);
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

    Display& display_;
    WindowPresenter& presenter_;
    SessionObserver* observer_;
    KeyRouter router_;
    std::vector<std::uint8_t> typed_;
    int closes_ = 0;
    bool leaving_ = false;
    std::uint64_t shown_ = 0;
};

}  // namespace

SessionResult run_session(const Options& options, SessionObserver* observer) {
    SessionResult result;
    std::unique_ptr<Display> display;
    try {
        // Made before the intro's thread starts, so a failure here can return with nothing to
        // join.
        display = std::make_unique<Display>(options);
    } catch (const DisplayError& failure) {
        result.exit_code = 1;
        result.error = failure.what();
        return result;
    }

    PictureMailbox mailbox;
    std::optional<FrameLimit> limit;
    if (options.loop_frames) {
        limit.emplace(*options.loop_frames);
    }
    WindowPresenter presenter(mailbox, limit, RetraceClock::Clock::now());
    EmulatedPc pc(presenter, stdout);

    std::exception_ptr intro_failure;
    // The thread writes its fields of result, and intro_failure, without a lock; the main thread
    // reads them only after join(). Everything is caught because an exception leaving a thread's
    // function ends the process.
    std::thread intro([&] {
        try {
            result.exit_code = pc.run(run_intro);
        } catch (const Interrupted&) {
            result.interrupted = true;
        } catch (...) {
            intro_failure = std::current_exception();
        }
        result.intro_thread_cpu = thread_cpu_time();
        // Reached after a normal end and after either catch, so the main loop learns of every
        // ending.
        mailbox.close();
    });

    Loop loop(*display, presenter, observer);
    try {
        while (true) {
            loop.handle_events();
            // The wait is bounded, so events are handled even while no picture comes.
            if (const StoredPicture* picture = mailbox.wait_newest(event_interval)) {
                loop.show(*picture);
            } else if (mailbox.closed()) {
                break;
            }
        }
    } catch (const DisplayError& failure) {
        // The intro is still running when the window fails; it is told to stop because join()
        // below waits for it.
        result.error = failure.what();
        presenter.request_abort();
    }
    // The display's figures are taken before reset() destroys it.
    result.upload_time = display->upload_time();
    result.renderer = display->renderer_name();
    result.pictures_shown = loop.shown();
    display.reset();
    presenter.window_closed();
    intro.join();

    // A window failure takes precedence over the intro's own.
    if (intro_failure && result.error.empty()) {
        try {
            std::rethrow_exception(intro_failure);
        } catch (const std::exception& failure) {
            result.error = failure.what();
        }
    }
    // Overrides the intro's code: a run that returned 0 after the window failed still gives 1.
    if (!result.error.empty()) {
        result.exit_code = 1;
    }
    result.retraces = presenter.times();
    return result;
}
