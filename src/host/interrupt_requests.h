// SPDX-License-Identifier: GPL-2.0-or-later
// The one place for signals. Every signal whose default would end the program (Ctrl+C, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) is a stop request, and
// they are counted together: the first asks the intro to leave as Esc would (with the fade), or
// ends a recording; a second one asks to end at once. A live display
// also has SIGTSTP (a stop from the shell) and SIGWINCH (the terminal resized) noted. Nothing else
// runs in the handlers: each one pokes the wake pipe, which the live display's wait watches. A
// second request the program has not obeyed within a second ends it regardless, after the
// last-resort clean-up.
#pragma once

#include <chrono>
#include <memory>

// The handlers for the stop requests and their pipes alone, without the watch's thread: what can
// be done before main, before any library's initialiser has run (early_signals_posix.cpp).
// Later calls do nothing; install_interrupt_handlers calls it too.
void install_stop_handlers();

// Installs the handlers for the stop requests, makes the wake pipe, ignores SIGPIPE (a closed pipe
// is a write error to report) and starts the last-resort watch. Called first thing in main, so a
// signal in the first moment of a run is a request too, not a core dump or a folder left behind;
// later calls do nothing.
void install_interrupt_handlers();

// For a live display, besides the above: SIGTSTP and SIGWINCH noted instead of stopping the
// program at once or being ignored, so the terminal can be handed back before a stop and redrawn
// after a resize. Call before the display takes the screen over: a stop that came between would
// leave the terminal raw.
void install_live_display_handlers();

// While one is alive, the threads started take none of the requests handled here (the intro's
// thread), so they reach the threads that wait for them.
class RequestsKeptFromNewThreads {
  public:
    RequestsKeptFromNewThreads();
    ~RequestsKeptFromNewThreads();
    RequestsKeptFromNewThreads(const RequestsKeptFromNewThreads&) = delete;
    RequestsKeptFromNewThreads& operator=(const RequestsKeptFromNewThreads&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
};

// Stops the program as a stop from the shell asks (SIGSTOP), until it is continued; nothing
// where the system has no such stop.
void stop_as_the_shell_asked();

// The processor time the calling thread has used.
std::chrono::nanoseconds thread_cpu_time();

// How many interrupt requests arrived so far.
int interrupt_requests();

// The status a run that a stop request ended has: 128 + the number of the latest signal, as the
// shell reports a process that signal killed (130 for Ctrl+C).
int interrupted_status();

// Whether one of them was a hang-up (the terminal or the SSH session went away).
bool hung_up();

// Whether a wait that might never end by itself (a terminal nobody reads) is to be given up: a
// second request, or a hang-up, since nobody is watching any more.
bool give_up_waiting();

// Whether SIGTSTP, or SIGWINCH, arrived since the last call.
bool take_stop_request();
bool take_resize();

// The one wake pipe: readable after every signal handled here and every wake_display() (the
// intro's thread has a picture, wants the screen back or ended). The live display's wait polls
// it; the loop around it drains it. -1 when the pipe could not be made. On Windows the wake is
// an event (host/windows/wake_event.h) and this is 0 once it is made.
int wake_descriptor();
void wake_display();  // safe on any thread and in a signal handler; a full pipe is awake already
void drain_wake();

// What must be put back even when the program is ended by the last resort (the terminal's line
// settings); runs on the watch's thread, so only async-signal-safe calls. nullptr for nothing.
void set_last_resort(void (*clean_up)());

// A closed pipe on standard output is a write error to report, not a silent death; for the
// options that print and leave before any presenter starts.
void ignore_broken_pipes();
