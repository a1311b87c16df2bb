// termios and the screen sequences of an xterm-like terminal.
#include "host/terminal/raw_mode.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::string_view enter_screen = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
// A picture cut short is closed first (string terminator, attributes, synchronised update).
constexpr std::string_view leave_screen = "\x1b\\\x1b[0m\x1b[?2026l\x1b[?25h\x1b[?1049l";

std::atomic<bool> resized{false};

extern "C" void note_resize(int) {
    resized.store(true);
}

}  // namespace

RawMode::RawMode(int input, int output) : input_(input), output_(output) {
    if (::isatty(input_) == 1 && ::tcgetattr(input_, &saved_) == 0) {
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
        raw_ = ::tcsetattr(input_, TCSAFLUSH, &raw) == 0;
    }
    try {
        write_all(enter_screen, [] { return false; });
    } catch (...) {
        if (raw_) {
            ::tcsetattr(input_, TCSAFLUSH, &saved_);  // no destructor runs for a failed start
        }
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
    while (!bytes.empty()) {
        const ssize_t written = ::write(output_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            if (give_up()) {
                return false;
            }
        } else {
            throw std::runtime_error(std::string("cannot write to the terminal: ") +
                                     std::strerror(errno));
        }
    }
    return true;
}

void RawMode::restore(const std::string& farewell) {
    if (!active_) {
        return;
    }
    active_ = false;
    std::string bytes = farewell;
    bytes += leave_screen;
    bool written = true;
    try {
        write_all(bytes, [] { return false; });
    } catch (...) {
        written = false;
    }
    if (raw_) {
        ::tcsetattr(input_, TCSAFLUSH, &saved_);  // typed-ahead keys are dropped, not echoed
    }
    if (!written) {
        throw std::runtime_error("cannot write to the terminal");
    }
}

void install_resize_handler() {
    struct sigaction action {};
    action.sa_handler = note_resize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // the display loop's poll returns, so the new size is seen at once
    sigaction(SIGWINCH, &action, nullptr);
}

bool take_resize() {
    return resized.exchange(false);
}
