// The one place for signals. Ctrl+C, SIGTERM, SIGHUP and SIGQUIT are counted: the first asks the
// intro to leave as Esc would (with the fade), a second one asks to end at once. Presenters poll
// the count, or watch wake_descriptor(); nothing else runs in the handlers. A second request the
// program has not obeyed within a second ends it regardless, after the last-resort clean-up.
#pragma once

// Installs the handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT, ignores SIGPIPE (a closed pipe
// is a write error to report) and starts the last-resort watch; call once, before the intro starts.
void install_interrupt_handlers();

// How many interrupt requests arrived so far.
int interrupt_requests();

// Whether one of them was a hang-up (the terminal or the SSH session went away): nobody is
// watching, so a presenter on the terminal leaves without the fade.
bool hung_up();

// Readable after every request (and stop request); the one poll loop that watches it, to see a
// request at once, drains it with drain_interrupt_wake().
int interrupt_wake_descriptor();
void drain_interrupt_wake();

// What must be put back even when the program is ended by the last resort (the terminal's line
// settings); runs on the watch's thread, so only async-signal-safe calls. nullptr for nothing.
void set_last_resort(void (*clean_up)());

// A closed pipe on standard output is a write error to report, not a silent death; for the
// options that print and leave before any presenter starts.
void ignore_broken_pipes();

// SIGTSTP (kill -TSTP, a stop from the shell) counted instead of stopping at once, for a
// presenter that must hand the terminal back before it stops.
void install_stop_handler();
bool take_stop_request();
