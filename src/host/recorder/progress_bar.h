// SPDX-License-Identifier: GPL-2.0-or-later
// The progress of a recording on stderr: pictures the encoder has finished, of all, their rate
// and the time left.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class ProgressBar {
  public:
    // Draws nothing unless `enabled` (stderr is a terminal and --quiet was not given).
    ProgressBar(bool enabled, std::uint64_t total, std::FILE* out = stderr);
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
    // on, once a rate can be told.
    static std::string line(std::uint64_t done, std::uint64_t total, double seconds);

  private:
    void draw(std::uint64_t done);

    bool enabled_;
    bool shown_ = false;
    std::uint64_t total_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    std::thread thread_;
};
