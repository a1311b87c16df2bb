// SPDX-License-Identifier: GPL-2.0-or-later
// The progress of a recording on stderr: pictures the encoder has finished, of all, their rate
// and the time left, on one line updated in place that is never wider than the terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ProgressBar {
  public:
    // Draws nothing unless `enabled` (stderr is a terminal and --quiet was not given).
    // `out` is the descriptor it draws on; its writes never hold the program after a stop request.
    ProgressBar(bool enabled, std::uint64_t total, int out = 2 /* stderr */);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { clear(); }

    // Redraws the bar a few times a second, on a thread of its own, from `done`: the count of
    // finished pictures, which the encoders raise on their threads, also while the recording
    // waits for them at its end. `done` must stay valid until clear().
    void follow(std::function<std::uint64_t()> done);
    // Stops following and takes the bar off the line, so the next output starts on a clean one.
    void clear();

    // The bar's text for a state; no terminal codes. The time left is given from half a second
    // on, once a rate can be told. At least three shorter than `columns` (0: no bound): the bar
    // narrows, then goes, then the words around the numbers do.
    static std::string line(std::uint64_t done, std::uint64_t total, double seconds,
                            std::size_t columns = 0);

  private:
    void draw(std::uint64_t done);
    std::size_t columns() const;

    bool enabled_;
    bool shown_ = false;
    std::uint64_t total_;
    int out_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread thread_;
};
