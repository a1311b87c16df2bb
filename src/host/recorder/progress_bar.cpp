// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the bar, at most a few times a second so it costs the recording nothing.
#include "host/recorder/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

ProgressBar::ProgressBar(bool enabled, std::uint64_t total, std::FILE* out)
    : enabled_(enabled),
      total_(std::max<std::uint64_t>(total, 1)),
      out_(out),
      start_(std::chrono::steady_clock::now()) {}

std::string ProgressBar::line(std::uint64_t done, std::uint64_t total, double seconds) {
    constexpr std::uint64_t width = 30;
    done = std::min(done, total);
    const std::uint64_t filled = done * width / total;
    std::string text = "[";
    text.append(filled, '#').append(width - filled, '.');
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "] %llu/%llu pictures",
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    text += numbers;
    if (seconds >= 0.5 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        const auto left =
            static_cast<unsigned long long>(std::ceil(static_cast<double>(total - done) / rate));
        std::snprintf(numbers, sizeof numbers, ", %llu/s, %llu:%02llu left",
                      static_cast<unsigned long long>(rate), left / 60, left % 60);
        text += numbers;
    }
    return text;
}

void ProgressBar::draw(std::uint64_t done) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::fprintf(out_, "\r%s\033[K", line(done, total_, seconds).c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressBar::follow(std::function<std::uint64_t()> done) {
    if (!enabled_ || thread_.joinable()) {
        return;
    }
    thread_ = std::thread([this, done = std::move(done)] {
        std::unique_lock lock(mutex_);
        do {
            draw(done());
        } while (
            !stopping_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; }));
    });
}

void ProgressBar::clear() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        stopping_.notify_all();
        thread_.join();
    }
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}
