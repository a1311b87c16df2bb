// SPDX-License-Identifier: GPL-2.0-or-later
// termios and the screen sequences of an xterm-like terminal.
#include "host/terminal/raw_mode.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/interrupt_requests.h"
#include "host/output.h"

namespace {

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// The screen is cleared and the cursor homed before the alternate screen is left: a terminal
// that has no alternate screen (GNU screen by default) then shows the credit at the top, as the
// PC does after its mode switch, instead of over the last picture.
constexpr std::string_view leave_screen = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";
// What closes a picture that may have been cut short in the middle of a string or an update.
constexpr std::string_view close_anything = "\x1b\\\x1b[?2026l";

// What the last resort puts back when the program is ended from the signal watch: the
// settings and descriptors of the one terminal taken over.
termios last_resort_settings{};
std::atomic<int> last_resort_input{-1};
std::atomic<int> last_resort_output{-1};
// Whether a write that opens a string or an update is under way, which the last resort may cut.
std::atomic<bool> last_resort_may_cut{false};

extern "C" void restore_at_last_resort() {
    const int output = last_resort_output.load();
    if (output >= 0) {
        // Once, without waiting: a stalled terminal gets what it takes.
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        if (last_resort_may_cut.load()) {
            [[maybe_unused]] const ssize_t closed =
                ::write(output, close_anything.data(), close_anything.size());
        }
        [[maybe_unused]] const ssize_t ignored =
            ::write(output, leave_screen.data(), leave_screen.size());
    }
    const int input = last_resort_input.load();
    if (input >= 0) {
        ::tcsetattr(input, TCSANOW, &last_resort_settings);
    }
}

bool opens_something(std::string_view bytes) {
    return bytes.find("\x1bP") != std::string_view::npos ||
           bytes.find("\x1b_") != std::string_view::npos ||
           bytes.find("\x1b[?2026h") != std::string_view::npos;
}

}  // namespace

std::string closing_of(std::string_view sent) {
    bool in_string = false;
    bool in_update = false;
    for (std::size_t at = 0; at + 1 < sent.size(); ++at) {
        if (sent[at] != '\x1b') {
            continue;
        }
        const char next = sent[at + 1];
        if (in_string) {
            in_string = next != '\\';
        } else if (next == 'P' || next == '_') {
            in_string = true;
        } else if (sent.substr(at, 8) == "\x1b[?2026h") {
            in_update = true;
        } else if (sent.substr(at, 8) == "\x1b[?2026l") {
            in_update = false;
        }
    }
    std::string closing;
    if (in_string) {
        closing += "\x1b\\";
    }
    if (in_update) {
        closing += "\x1b[?2026l";
    }
    return closing;
}

RawMode::RawMode(int input, int output) : input_(input), output_(output) {
    if (::isatty(input_) == 1 && ::tcgetattr(input_, &saved_) == 0) {
        terminal_input_ = true;
        last_resort_settings = saved_;
        last_resort_input.store(input_);
    }
    last_resort_output.store(output_);
    set_last_resort(restore_at_last_resort);
    enter();
}

void RawMode::enter() {
    if (terminal_input_) {
        termios raw = saved_;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;  // Ctrl+C stays a signal, counted like SIGTERM
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        // Ctrl+Z and Ctrl+\ would stop or kill the intro with the terminal still raw.
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_ = ::tcsetattr(input_, TCSANOW, &raw) == 0;
    }
    try {
        write_all(enter_screen, give_up_waiting);
    } catch (...) {
        if (raw_) {
            ::tcsetattr(input_, TCSANOW, &saved_);  // no destructor runs for a failed start
        }
        set_last_resort(nullptr);
        throw;
    }
}

RawMode::~RawMode() {
    try {
        restore();
    } catch (...) {
        // the terminal is gone; there is nothing left to hand back
    }
}

TerminalGeometry RawMode::geometry() const {
    TerminalGeometry geometry;
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        geometry.columns = size.ws_col;
        geometry.rows = size.ws_row;
        if (size.ws_xpixel > 0 && size.ws_ypixel > 0) {
            geometry.cell_width_px = size.ws_xpixel / size.ws_col;
            geometry.cell_height_px = size.ws_ypixel / size.ws_row;
        }
    }
    return geometry;
}

bool RawMode::write_all(std::string_view bytes, const std::function<bool()>& give_up) {
    const bool may_cut = opens_something(bytes);
    last_resort_may_cut.store(may_cut);
    std::size_t taken = 0;
    const int error = write_with_way_out(output_, bytes.data(), bytes.size(), give_up, &taken);
    last_resort_may_cut.store(false);
    if (error != 0 && may_cut) {
        unfinished_ = closing_of(bytes.substr(0, taken));
    }
    if (error == ECANCELED) {
        return false;
    }
    if (error != 0) {
        throw std::runtime_error(std::string("cannot write to the terminal: ") +
                                 std::strerror(error));
    }
    return true;
}

void RawMode::leave(const std::string& farewell) {
    std::string bytes = unfinished_;
    unfinished_.clear();
    bytes += farewell;
    bytes += leave_screen;
    bool written = true;
    try {
        written = write_all(bytes, give_up_waiting);
    } catch (...) {
        written = false;
    }
    if (raw_) {
        // At once, not after the output drained, which a stalled terminal never does; keys typed
        // ahead are dropped, not echoed.
        ::tcflush(input_, TCIFLUSH);
        ::tcsetattr(input_, TCSANOW, &saved_);
    }
    if (!written && !give_up_waiting()) {
        throw std::runtime_error("cannot write to the terminal");
    }
}

void RawMode::restore(const std::string& farewell) {
    if (!active_) {
        return;
    }
    active_ = false;
    set_last_resort(nullptr);
    leave(farewell);
    if (raw_) {
        last_resort_input.store(-1);
    }
    last_resort_output.store(-1);
}

void RawMode::suspend() {
    leave({});
}

void RawMode::resume() {
    if (raw_ && ::tcgetattr(input_, &saved_) == 0) {
        last_resort_settings = saved_;
    }
    enter();
}
