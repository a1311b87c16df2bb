// The progress of a recording on stderr: pictures done of all, their rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressBar {
  public:
    // Draws nothing unless `enabled` (stderr is a terminal and --quiet was not given).
    ProgressBar(bool enabled, std::uint64_t total, std::FILE* out = stderr);
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { clear(); }

    void update(std::uint64_t done);
    // Takes the bar off the line, so the next output starts on a clean one.
    void clear();

    // The bar's text for a state; no terminal codes.
    static std::string line(std::uint64_t done, std::uint64_t total, double seconds);

  private:
    bool enabled_;
    bool shown_ = false;
    std::uint64_t total_;
    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};
