// Drawing the bar, at most a few times a second so it costs the recording nothing.
#include "host/recorder/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <string>

ProgressBar::ProgressBar(bool enabled, std::uint64_t total, std::FILE* out)
    : enabled_(enabled),
      total_(std::max<std::uint64_t>(total, 1)),
      out_(out),
      start_(std::chrono::steady_clock::now()),
      last_draw_(start_) {}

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
    if (seconds > 0.0 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        const auto left =
            static_cast<unsigned long long>(std::ceil(static_cast<double>(total - done) / rate));
        std::snprintf(numbers, sizeof numbers, ", %llu/s, %llu:%02llu left",
                      static_cast<unsigned long long>(rate), left / 60, left % 60);
        text += numbers;
    }
    return text;
}

void ProgressBar::update(std::uint64_t done) {
    if (!enabled_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) {
        return;
    }
    last_draw_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(out_, "\r%s\033[K", line(done, total_, seconds).c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressBar::clear() {
    if (shown_) {
        std::fputs("\r\033[K", out_);
        std::fflush(out_);
        shown_ = false;
    }
}
