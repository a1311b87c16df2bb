// SPDX-License-Identifier: GPL-2.0-or-later
// A pseudo-terminal of the test's own: the terminal side for a program, the controlling side
// for the test, which types into it, reads it, lets a thread throw its output away, or leaves it
// unread so that the program's writes stall as on a stopped terminal client.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace test_support {

class Pty {
  public:
    // A terminal of `size` (rows, columns, and pixels when given); nobody reads it yet.
    explicit Pty(winsize size = {30, 100, 0, 0});
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty();

    bool ok() const { return controller_ >= 0 && terminal_ >= 0; }
    int terminal() const { return terminal_; }  // the side a program is given
    std::string terminal_name() const;

    // From now on a thread reads what the program writes, and throws it away.
    void discard_output();
    // The client stops reading, now, and what the terminal holds for it is filled, so that the
    // program's next write stalls at once, as on a client that stopped reading long ago.
    void stop_reading();
    void fill() const;
    // What the program has written, read until nothing more comes for `quiet`.
    std::string read_output(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    void type(const std::string& bytes) const;

    // The test's copy of the terminal side closed, once the program has its own.
    void close_terminal();
    // The controlling side closed: the program's terminal hangs up.
    void hang_up();

    // Whether the terminal is in raw mode by the end of `limit`: a program has taken it.
    bool becomes_raw(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // Whether the line settings are those it was made with ("as before"), raw ones, or others.
    std::string settings() const;

  private:
    int side_for_settings() const { return terminal_ >= 0 ? terminal_ : controller_; }

    int controller_ = -1;
    int terminal_ = -1;
    termios made_with_{};
    std::atomic<bool> done_{false};
    std::atomic<bool> paused_{false};
    std::thread reader_;
};

}  // namespace test_support
