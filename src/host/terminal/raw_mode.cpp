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
// A picture cut short is closed first (string terminator, attributes, synchronised update).
constexpr std::string_view leave_screen = "\x1b\\\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";

// What the last resort puts back when the program is ended from the signal watch: the
// settings and descriptors of the one terminal taken over.
termios last_resort_settings{};
std::atomic<int> last_resort_input{-1};
std::atomic<int> last_resort_output{-1};

extern "C" void restore_at_last_resort() {
    const int output = last_resort_output.load();
    if (output >= 0) {
        // Once, without waiting: a stalled terminal gets what it takes.
        ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
        [[maybe_unused]] const ssize_t ignored =
            ::write(output, leave_screen.data(), leave_screen.size());
    }
    const int input = last_resort_input.load();
    if (input >= 0) {
        ::tcsetattr(input, TCSANOW, &last_resort_settings);
    }
}

}  // namespace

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
    const int error = write_with_way_out(output_, bytes.data(), bytes.size(), give_up);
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
    std::string bytes = farewell;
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
