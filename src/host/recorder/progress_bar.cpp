// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing the bar, at most a few times a second so it costs the recording nothing.
#include "host/recorder/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "host/interrupt_requests.h"
#include "host/output.h"
#include "host/start_thread.h"

namespace {

constexpr std::size_t widest_bar = 30;
constexpr std::size_t narrowest_bar = 10;  // narrower says nothing the numbers do not

std::string bar(std::uint64_t done, std::uint64_t total, std::size_t width) {
    const auto filled = static_cast<std::size_t>(done * width / total);
    std::string text = "[";
    text.append(filled, '#').append(width - filled, '.');
    return text + "] ";
}

// Once a stop request came, a terminal that takes nothing is not waited for: the recording ends
// at once, the bar with it.
bool stop_requested() {
    return interrupt_requests() > 0;
}

}  // namespace

ProgressBar::ProgressBar(bool enabled, std::uint64_t total, int out)
    : enabled_(enabled),
      total_(std::max<std::uint64_t>(total, 1)),
      out_(out),
      start_(std::chrono::steady_clock::now()) {}

std::string ProgressBar::line(std::uint64_t done, std::uint64_t total, double seconds,
                              std::size_t columns) {
    done = std::min(done, total);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "%llu/%llu", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
    const std::string counts = numbers;
    std::string rate;
    std::string left;
    if (seconds >= 0.5 && done > 0) {
        const double per_second = static_cast<double>(done) / seconds;
        const auto remaining = static_cast<unsigned long long>(
            std::ceil(static_cast<double>(total - done) / per_second));
        std::snprintf(numbers, sizeof numbers, ", %llu/s",
                      static_cast<unsigned long long>(per_second));
        rate = numbers;
        std::snprintf(numbers, sizeof numbers, ", %llu:%02llu left", remaining / 60,
                      remaining % 60);
        left = numbers;
    }
    const std::string words = counts + " pictures" + rate + left;
    // The last three columns stay free: a line that fills the last one makes some terminals wrap,
    // and each update would then start a new line; Ctrl+C's echo, "^C", takes the other two.
    const std::size_t room =
        columns == 0 ? std::string::npos : columns - std::min<std::size_t>(columns, 3);
    if (words.size() + 3 + narrowest_bar <= room) {  // "[", the bar, "] " and the words
        return bar(done, total, std::min(widest_bar, room - words.size() - 3)) + words;
    }
    for (const std::string& shorter : {words, counts + left, counts}) {
        if (shorter.size() <= room) {
            return shorter;
        }
    }
    return counts.substr(0, room);
}

void ProgressBar::draw(std::uint64_t done) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // Asked each time, so a resized terminal gets a bar that fits it.
    const std::string text = "\r" + line(done, total_, seconds, columns()) + "\033[K";
    write_with_way_out(out_, text.data(), text.size(), stop_requested);
    shown_ = true;
}

void ProgressBar::follow(std::function<std::uint64_t()> done) {
    if (!enabled_ || thread_.joinable()) {
        return;
    }
    thread_ = start_thread("the progress bar", [this, done = std::move(done)] {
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
        constexpr char erase[] = "\r\033[K";
        write_with_way_out(out_, erase, sizeof erase - 1, stop_requested);
        shown_ = false;
    }
}
