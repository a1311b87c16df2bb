// SPDX-License-Identifier: GPL-2.0-or-later
// What a live backend (the window, the terminal) does: take the user's events, show a picture,
// hand the screen back. Everything else of a live run is run_live's: the signals, the wake, the
// pacing, the intro's thread, when to stop and the outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "host/live/intro_timeline.h"
#include "host/live/picture_history.h"
#include "platform/emulated/presenter.h"

// Where the display puts what the user typed, as the PC's set-1 scan codes, in order: the
// keyboard gets them at the next retrace.
class KeyQueue {
  public:
    virtual void type(std::span<const std::uint8_t> scan_codes) = 0;

  protected:
    ~KeyQueue() = default;
};

// What a display's wait is told.
struct Waiting {
    // Readable when there is something to look at: a picture, the wish for the screen back, the
    // intro's end, or a signal. The wait returns once it is; the caller drains it.
    int wake_descriptor = -1;
    // The wait returns by then at the latest.
    std::chrono::milliseconds timeout{};
    // The intro holds at a retrace until a key is pressed (a window says so in its title).
    bool paused = false;
};

// What the user asked for, besides the keys typed.
struct UserRequests {
    int closes = 0;      // each counts as a stop request, as Ctrl+C does
    bool pause = false;  // the Pause key: the intro stops until the next key
};

// What a refresh that shows the light of its own span is drawn from: the last pictures, and
// where the intro's clock stands on the steady clock.
struct RecentPictures {
    const PictureHistory& history;
    IntroTimeline timeline;
    bool paused = false;  // no picture is to come until a key is pressed
};

class LiveDisplay {
  public:
    virtual ~LiveDisplay() = default;

    // The user's events, waiting for the first one for at most `waiting.timeout` or until the
    // wake descriptor is readable; keys go to `keys` as they come.
    virtual UserRequests take_events(const Waiting& waiting, KeyQueue& keys) = 0;

    // Shows the picture (the newest one; those the display had no time for are skipped). False
    // when its output stalled and the wait for it was given up (give_up_waiting()).
    virtual bool show(const StoredPicture& picture) = 0;

    // For a display that shows each refresh the light of its own span of the intro's clock
    // (smooth motion): when its next refresh begins. Nothing while it shows the newest picture
    // instead (exact motion, and always the terminal, whose pictures are the DAC's indexes).
    virtual std::optional<RetraceClock::TimePoint> next_refresh() { return std::nullopt; }
    // Once next_refresh() has come: draws the light of the span of the refresh that has just
    // ended, to be seen during this one. False, drawing nothing, while a picture of that span
    // has still to come from the intro's thread (a moment late under load).
    virtual bool show_refresh(const RecentPictures& recent) {
        static_cast<void>(recent);
        return true;
    }

    // The screen is the user's again: the window closed, the terminal as it was. Called once,
    // also after a failure; only then may the intro print its credit.
    virtual void hand_back() = 0;

    // A stop from the shell (SIGTSTP): stops the program; a display that holds the terminal gives
    // it back first and takes it over again when continued.
    virtual void suspend();

    // Whether a hang-up takes the viewer away with it (the terminal's, not a window's): the run
    // then ends at once, without the fade.
    virtual bool hang_up_ends_the_show() const { return false; }

    // Whether the first stop request (a signal, a close) ends the run at once, without the fade:
    // a screensaver's, which is ended so and whose screen is taken back at once.
    virtual bool stop_ends_the_show() const { return false; }
};
