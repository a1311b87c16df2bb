// SPDX-License-Identifier: GPL-2.0-or-later
// The live run's wiring: the intro's thread, the loop that shows its pictures, one stop count,
// the hand-back and the outcome.
#include "host/live/run_live.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "host/held_console.h"
#include "host/interrupt_requests.h"
#include "host/key_delivery.h"
#include "host/live/picture_mailbox.h"
#include "host/live/retrace_clock.h"
#include "host/output.h"
#include "host/report.h"
#include "host/run_stopped.h"
#include "host/start_thread.h"
#include "intro/driver/intro.h"
#include "platform/emulated/emulated_pc.h"

namespace {

// Pictures and signals wake the display's wait; this only bounds a wake that went missing.
constexpr auto longest_wait = std::chrono::milliseconds(250);

std::string describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "the intro failed";
    }
}

class PresenterKeys final : public KeyQueue {
  public:
    explicit PresenterKeys(LivePresenter& presenter) : presenter_(presenter) {}
    void type(std::span<const std::uint8_t> scan_codes) override { presenter_.type(scan_codes); }

  private:
    LivePresenter& presenter_;
};

// A picture of a refresh's span still to come is looked for again this soon.
constexpr auto missing_picture_wait = std::chrono::milliseconds(1);

// How long the display's wait may be: until its next refresh, when it shows the light of spans.
std::chrono::milliseconds wait_for(const std::optional<RetraceClock::TimePoint>& refresh,
                                   bool picture_missing) {
    if (picture_missing) {
        return missing_picture_wait;
    }
    if (!refresh) {
        return longest_wait;
    }
    const auto left = *refresh - RetraceClock::Clock::now();
    // Rounded up, so the wait never ends just before the refresh.
    const auto whole = std::chrono::ceil<std::chrono::milliseconds>(left);
    return std::clamp(whole, std::chrono::milliseconds(0), longest_wait);
}

// Until the intro wants the screen back (true) or the run is to end at once (false).
bool show_until_screen_wanted(LiveDisplay& display, LivePresenter& presenter,
                              PictureMailbox& mailbox) {
    PresenterKeys keys(presenter);
    const auto history = std::make_unique<PictureHistory>();  // half a megabyte: not on the stack
    bool picture_missing = false;
    int closes = 0;
    for (;;) {
        const std::optional<RetraceClock::TimePoint> refresh = display.next_refresh();
        presenter.wake_for_each_picture(!refresh);
        const UserRequests requests = display.take_events(
            {wake_descriptor(), wait_for(refresh, picture_missing), presenter.paused()}, keys);
        drain_wake();  // before the mailbox is looked at, so a picture after it wakes the next wait
        closes += requests.closes;
        if (display.hang_up_ends_the_show() && hung_up()) {
            return false;  // nobody is watching: no fade
        }
        if (display.stop_ends_the_show() && closes + interrupt_requests() > 0) {
            return false;
        }
        // A stop after the program was told to end is not obeyed: stopped, it could not end.
        if (take_stop_request() && !give_up_waiting()) {
            display.suspend();
        }
        if (requests.pause) {
            presenter.pause();
        }
        if (presenter.count_stop_requests(closes + interrupt_requests())) {
            return false;
        }
        if (presenter.wants_screen_back()) {
            return true;
        }
        // The mailbox's newest picture and its recent ones are kept apart, so either way of
        // showing them can take over from the other at any refresh.
        mailbox.take_recent(*history);
        picture_missing = false;
        if (const std::optional<RetraceClock::TimePoint> due = display.next_refresh()) {
            if (RetraceClock::Clock::now() >= *due) {
                picture_missing =
                    !display.show_refresh({*history, presenter.timeline(), presenter.paused()});
            }
        } else if (const StoredPicture* picture = mailbox.take_newest()) {
            if (!display.show(*picture)) {
                return false;
            }
        }
    }
}

}  // namespace

void LiveDisplay::suspend() {
    stop_as_the_shell_asked();
}

LiveOutcome run_live(const Options& options, LiveDisplay& display, std::FILE* console) {
    install_live_display_handlers();  // done already where the display was made after them
    LiveOutcome outcome;
    std::exception_ptr intro_failure;
    // What the intro prints waits here until it has ended (or, without memory for it, goes to
    // the console as it comes).
    const HeldConsole held;
    std::FILE* intro_console = held.file() != nullptr ? held.file() : console;

    PictureMailbox mailbox;
    std::optional<FrameLimit> limit;
    if (options.loop_frames) {
        limit.emplace(*options.loop_frames);
    }
    LivePresenter presenter(mailbox, limit, RetraceClock::Clock::now(), wake_display);

    std::optional<RequestsKeptFromNewThreads> kept(std::in_place);
    std::thread intro;
    try {
        intro = start_thread("the intro", [&] {
            try {
                EmulatedPc pc(presenter, intro_console);
                outcome.exit_code = pc.run(run_intro);
            } catch (const RunStopped&) {
                outcome.stopped = true;
            } catch (...) {
                intro_failure = std::current_exception();
            }
            outcome.intro_thread_cpu = thread_cpu_time();
            presenter.intro_ended();
        });
    } catch (const ThreadError& refused) {
        kept.reset();
        outcome.error = refused.what();
        try {
            display.hand_back();
        } catch (const std::exception&) {
            // the line says why the run ended already
        }
        return outcome;
    }
    kept.reset();

    bool to_text_mode = false;
    try {
        if (wake_descriptor() < 0) {
            throw std::runtime_error("cannot make a pipe");
        }
        to_text_mode = show_until_screen_wanted(display, presenter, mailbox);
    } catch (const std::exception& failure) {
        outcome.error = failure.what();
    }
    try {
        display.hand_back();
    } catch (const std::exception& failure) {
        if (outcome.error.empty()) {
            outcome.error = failure.what();
        }
    }
    outcome.handed_back = to_text_mode && outcome.error.empty();
    if (outcome.handed_back) {
        presenter.hand_back();
    } else {
        presenter.request_abort();
    }
    intro.join();

    if (intro_failure && outcome.error.empty()) {
        outcome.error = describe(intro_failure);
    }
    // The credit is written here, on the thread that takes the signals, so a reader that stalls
    // cannot hold the program past a stop request; one it could not write is a failure.
    if (outcome.error.empty() && outcome.handed_back && !outcome.stopped) {
        outcome.error =
            write_console(console, held.file() != nullptr ? held.text() : "", "the credit");
    }
    outcome.retraces = presenter.times();
    return outcome;
}

int report_outcome(const LiveOutcome& outcome) {
    if (!outcome.error.empty()) {
        return report_failure(is_interruption(outcome.error) ? interrupted_status() : exit_failure,
                              outcome.error);
    }
    if (outcome.stopped || !outcome.handed_back) {
        return report_failure(interrupted_status(), "interrupted");
    }
    return outcome.exit_code;
}
