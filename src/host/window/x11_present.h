// SPDX-License-Identifier: GPL-2.0-or-later
// When the X server's refreshes of a window begin, from its Present extension: a NotifyMSC
// request for the next refresh, answered by a PresentCompleteNotify with its time (ust, on the
// monotonic clock) and its count (msc). For the processor's path, whose pixels are sent
// without waiting for vsync, on a connection of its own.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

struct PresentRefresh {
    std::chrono::steady_clock::time_point began;
    std::uint64_t count = 0;  // the server's msc
};

class PresentRefreshes {
  public:
    // Nothing where the window is not an X11 one or the server has no Present extension.
    static std::unique_ptr<PresentRefreshes> open(SDL_Window* window);
    PresentRefreshes(const PresentRefreshes&) = delete;
    PresentRefreshes& operator=(const PresentRefreshes&) = delete;
    ~PresentRefreshes();

    // The refreshes the server has told of since the last call, oldest first, each answer
    // asking for the next refresh's; never waits.
    void take(std::vector<PresentRefresh>& told);

  private:
    struct Connection;
    explicit PresentRefreshes(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};
