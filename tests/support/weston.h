// SPDX-License-Identifier: GPL-2.0-or-later
// A Wayland compositor of the test's own: weston, showing its output in a window on an Xvfb
// server of its own (so the compositor has a seat: a keyboard and a pointer, which xdotool can
// type into), or on its headless backend, which has no seat at all.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "support/program_runner.h"
#include "support/xvfb.h"

namespace test_support {

class Weston {
  public:
    enum class Output { x11_window, headless };

    // Starts the compositor and waits until it takes clients; ok() is false when it cannot run.
    explicit Weston(Output output = Output::x11_window);
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;
    ~Weston();

    bool ok() const { return !socket_.empty(); }
    const std::string& problem() const { return problem_; }
    // What a client needs to find the compositor: WAYLAND_DISPLAY and XDG_RUNTIME_DIR.
    std::map<std::string, std::string> env() const;
    // The X server that shows the compositor's output, for xdotool (x11_window only).
    const std::string& x_display() const { return x_display_; }

    // The output's size.
    static constexpr int width = 1280;
    static constexpr int height = 1024;

  private:
    std::unique_ptr<Xvfb> x_server_;
    std::filesystem::path runtime_dir_;
    std::optional<Child> compositor_;
    std::string socket_;
    std::string x_display_;
    std::string problem_;
};

}  // namespace test_support
