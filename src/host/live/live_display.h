// SPDX-License-Identifier: GPL-2.0-or-later
// What a live backend (the window, the terminal) does: take the user's events, show a picture,
// hand the screen back. Everything else of a live run is run_live's: the signals, the wake, the
// pacing, the intro's thread, when to stop and the outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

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

class LiveDisplay {
  public:
    virtual ~LiveDisplay() = default;

    // The user's events, waiting for the first one for at most `waiting.timeout` or until the
    // wake descriptor is readable; keys go to `keys` as they come.
    virtual UserRequests take_events(const Waiting& waiting, KeyQueue& keys) = 0;

    // Shows the picture (the newest one; those the display had no time for are skipped). False
    // when its output stalled and the wait for it was given up (give_up_waiting()).
    virtual bool show(const StoredPicture& picture) = 0;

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
