// SPDX-License-Identifier: GPL-2.0-or-later
// termios and the screen sequences of an xterm-like terminal.
#include "host/terminal/raw_mode.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
// settings and descriptors of the terminals taken over.
termios last_resort_settings[2]{};
std::atomic<int> last_resort_terminal[2]{-1, -1};
std::atomic<int> last_resort_output{-1};
// Whether a write that opens a string or an update is under way, which the last resort may cut.
std::atomic<bool> last_resort_may_cut{false};

extern "C" void restore_at_last_resort() {
    const int output = last_resort_output.load();
    if (output >= 0) {
        // Once, without waiting: a stalled terminal gets what it takes.
        if (last_resort_may_cut.load()) {
            write_without_waiting(output, close_anything.data(), close_anything.size());
        }
        write_without_waiting(output, leave_screen.data(), leave_screen.size());
    }
    for (std::size_t i = 0; i < 2; ++i) {
        if (const int terminal = last_resort_terminal[i].load(); terminal >= 0) {
            ::tcsetattr(terminal, TCSANOW, &last_resort_settings[i]);
        }
    }
}

bool opens_something(std::string_view bytes) {
    return bytes.find("\x1bP") != std::string_view::npos ||
           bytes.find("\x1b_") != std::string_view::npos ||
           bytes.find("\x1b[?2026h") != std::string_view::npos;
}

// Whether both descriptors lead to the same terminal.
bool same_terminal(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// The most a terminal is believed to have: more would take memory and time without end (a
// terminal that says 65535 x 65535) and show nothing more. A cell's size comes from the pixels
// the terminal reports over the cells it reports, its shape kept while it is made to fit.
constexpr int most_columns = 1000;
constexpr int most_rows = 500;
constexpr int most_pixels_across = 4096;
constexpr int most_pixels_down = 4096;
constexpr int widest_cell_px = 64;
constexpr int tallest_cell_px = 128;

}  // namespace

std::string closing_of(std::string_view sent) {
    bool in_string = false;
    bool in_update = false;
    for (std::size_t at = 0; at + 1 < sent.size(); ++at) {
        if (sent[at] != '\x1b') {
            continue;
        }
        const char next = sent[at + 1];
        if (in_string && next == '\x1b') {
            ++at;  // an ESC doubled inside tmux's passthrough, never its end
        } else if (in_string) {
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

TerminalGeometry believable_geometry(const winsize& size) {
    return believable_geometry(size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel);
}

TerminalGeometry believable_geometry(long columns, long rows, long width_px, long height_px) {
    TerminalGeometry geometry;
    if (columns <= 0 || rows <= 0) {
        return geometry;
    }
    geometry.columns = static_cast<int>(std::min<long>(columns, most_columns));
    geometry.rows = static_cast<int>(std::min<long>(rows, most_rows));
    if (width_px <= 0 || height_px <= 0) {
        return geometry;
    }
    const long cell_width = width_px / columns;
    const long cell_height = height_px / rows;
    if (cell_width < 1 || cell_height < 1) {
        return geometry;  // no pixels said, or fewer than cells: the usual cell stands in
    }
    const double shrink = std::min(
        {1.0, static_cast<double>(widest_cell_px) / static_cast<double>(cell_width),
         static_cast<double>(tallest_cell_px) / static_cast<double>(cell_height),
         static_cast<double>(most_pixels_across) /
             static_cast<double>(geometry.columns * cell_width),
         static_cast<double>(most_pixels_down) / static_cast<double>(geometry.rows * cell_height)});
    geometry.cell_width_px =
        std::max(1, static_cast<int>(static_cast<double>(cell_width) * shrink));
    geometry.cell_height_px =
        std::max(1, static_cast<int>(static_cast<double>(cell_height) * shrink));
    return geometry;
}

TerminalGeometry measured_geometry(TerminalGeometry pane, const TerminalAnswers& answers,
                                   bool through_tmux) {
    if (pane.cell_width_px > 0 && !through_tmux) {
        return pane;
    }
    long cell_width = answers.cell_width_px;
    long cell_height = answers.cell_height_px;
    const long columns = through_tmux ? answers.columns : pane.columns;
    const long rows = through_tmux ? answers.rows : pane.rows;
    if (cell_width <= 0 && answers.text_width_px > 0 && columns > 0 && rows > 0) {
        cell_width = answers.text_width_px / columns;
        cell_height = answers.text_height_px / rows;
    }
    if (cell_width <= 0 || cell_height <= 0) {
        return pane;
    }
    // Bounded as the terminal's own report is; numbers this large cannot overflow a long.
    const TerminalGeometry believed = believable_geometry(
        pane.columns, pane.rows, cell_width * pane.columns, cell_height * pane.rows);
    return believed.cell_width_px > 0 ? believed : pane;
}

RawMode::RawMode(int input, int output) : input_(input), output_(output) {
    // The terminal drawn on takes the line settings whatever the input is, so keys typed into
    // it are not echoed onto the picture; an input that is another terminal takes them too.
    terminals_[0].fd = output_;
    if (::isatty(input_) == 1 && !same_terminal(input_, output_)) {
        terminals_[1].fd = input_;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        Terminal& terminal = terminals_[i];
        if (terminal.fd >= 0 && ::isatty(terminal.fd) == 1 &&
            ::tcgetattr(terminal.fd, &terminal.saved) == 0) {
            terminal.taken = true;
            last_resort_settings[i] = terminal.saved;
            last_resort_terminal[i].store(terminal.fd);
        }
    }
    last_resort_output.store(output_);
    set_last_resort(restore_at_last_resort);
    enter();
}

int RawMode::answers_from() const {
    const int mode = ::fcntl(output_, F_GETFL);
    return terminals_[0].raw && mode >= 0 && (mode & O_ACCMODE) == O_RDWR ? output_ : -1;
}

bool RawMode::reads_keys() const {
    return terminals_[1].fd >= 0 ? terminals_[1].raw : ::isatty(input_) == 1 && terminals_[0].raw;
}

void RawMode::set_raw() {
    for (Terminal& terminal : terminals_) {
        if (!terminal.taken) {
            continue;
        }
        termios raw = terminal.saved;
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
        terminal.raw = ::tcsetattr(terminal.fd, TCSANOW, &raw) == 0;
    }
}

void RawMode::put_settings_back() {
    for (Terminal& terminal : terminals_) {
        if (terminal.raw) {
            // At once, not after the output drained, which a stalled terminal never does; keys
            // typed ahead are dropped, not echoed.
            ::tcflush(terminal.fd, TCIFLUSH);
            ::tcsetattr(terminal.fd, TCSANOW, &terminal.saved);
        }
    }
}

void RawMode::enter() {
    set_raw();
    try {
        write_all(enter_screen, give_up_waiting);
    } catch (...) {
        put_settings_back();  // no destructor runs for a failed start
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
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) != 0) {
        return {};
    }
    return believable_geometry(size);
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
    put_settings_back();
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
    for (std::atomic<int>& terminal : last_resort_terminal) {
        terminal.store(-1);
    }
    last_resort_output.store(-1);
}

void RawMode::suspend() {
    leave({});
}

void RawMode::resume() {
    // The shell may have changed the settings meanwhile (stty): those are the ones to give back.
    for (std::size_t i = 0; i < 2; ++i) {
        Terminal& terminal = terminals_[i];
        if (terminal.taken && ::tcgetattr(terminal.fd, &terminal.saved) == 0) {
            last_resort_settings[i] = terminal.saved;
        }
    }
    enter();
}
