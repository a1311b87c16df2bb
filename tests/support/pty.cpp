// SPDX-License-Identifier: GPL-2.0-or-later
// The pseudo-terminal: openpty, a reader thread that can pause, and looks at the line settings.
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace test_support {

using namespace std::chrono_literals;

Pty::Pty(winsize size) {
    if (::openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) {
        // With both at -1, ok() is false and the closing methods do nothing.
        controller_ = terminal_ = -1;
        return;
    }
    ::tcgetattr(terminal_, &made_with_);
}

Pty::~Pty() {
    // The flag is set before the join, or the reader would keep looping. The controlling side is
    // closed only after the join, so the thread never polls a descriptor number that has been
    // closed or given to something else.
    done_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
    hang_up();
    close_terminal();
}

std::string Pty::terminal_name() const {
    const char* name = ::ttyname(terminal_);
    return name == nullptr ? "" : name;
}

void Pty::discard_output() {
    reader_ = std::thread([this] {
        char bytes[4096];
        while (!done_) {
            if (paused_) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            pollfd watched{controller_, POLLIN, 0};
            // The 50 ms timeout lets the thread notice done_ and paused_ even when the program
            // writes nothing.
            if (::poll(&watched, 1, 50) == 1 && ::read(controller_, bytes, sizeof bytes) <= 0) {
                return;
            }
        }
    });
}

void Pty::stop_reading() {
    paused_ = true;
    std::this_thread::sleep_for(100ms);  // the reader's last poll is over
    // Filling has to wait until the reader is idle, since it would otherwise drain what is written
    // here; the 100 ms pause is twice its poll timeout.
    fill();
}

void Pty::fill() const {
    // O_NONBLOCK belongs to the open terminal, which a program that inherited this descriptor
    // shares. It makes the loop below end when the buffer is full, and the old flags must come
    // back, or the program's writes would fail instead of stalling.
    const int flags = ::fcntl(terminal_, F_GETFL);
    ::fcntl(terminal_, F_SETFL, flags | O_NONBLOCK);
    const std::string bytes(4096, '.');
    while (::write(terminal_, bytes.data(), bytes.size()) > 0) {
    }
    ::fcntl(terminal_, F_SETFL, flags);
}

std::string Pty::read_output(std::chrono::milliseconds quiet) {
    std::string seen;
    char bytes[4096];
    pollfd ready{controller_, POLLIN, 0};
    // The quiet time starts anew after each read, so a program that keeps writing keeps this
    // going. A running discard_output() thread would take bytes from the same descriptor.
    while (::poll(&ready, 1, static_cast<int>(quiet.count())) > 0) {
        const ssize_t count = ::read(controller_, bytes, sizeof bytes);
        if (count <= 0) {
            break;
        }
        seen.append(bytes, static_cast<std::size_t>(count));
    }
    return seen;
}

void Pty::type(const std::string& bytes) const {
    [[maybe_unused]] const ssize_t ignored = ::write(controller_, bytes.data(), bytes.size());
}

void Pty::close_terminal() {
    if (terminal_ >= 0) {
        ::close(terminal_);
        terminal_ = -1;
    }
}

void Pty::hang_up() {
    if (controller_ >= 0) {
        ::close(controller_);
        controller_ = -1;
    }
}

bool Pty::becomes_raw(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        termios now{};
        // Raw here means that line-by-line input, ICANON, is off. The settings can be read from
        // the controlling side too, so this still works after close_terminal().
        if (::tcgetattr(side_for_settings(), &now) == 0 && (now.c_lflag & ICANON) == 0) {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::string Pty::settings() const {
    termios now{};
    ::tcgetattr(side_for_settings(), &now);
    // Compared with the settings saved by the constructor, and before the raw test, so unchanged
    // settings are reported as such first.
    if (now.c_lflag == made_with_.c_lflag && now.c_iflag == made_with_.c_iflag &&
        now.c_oflag == made_with_.c_oflag) {
        return "as before";
    }
    return (now.c_lflag & ICANON) == 0 ? "raw" : "changed";
}

}  // namespace test_support
