// SPDX-License-Identifier: GPL-2.0-or-later
// The page's smooth motion: the last few pictures with the time each came on the VGA screen, and
// the light of a display refresh's span of time drawn from them as RGBA, by the one definition
// (host/look/motion_light.h). Times are the page's clock in milliseconds, as requestAnimationFrame
// gives them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/look/motion_light.h"
#include "platform/emulated/presenter.h"

class SpanPicture {
  public:
    // Enough for the span of a refresh at 24 Hz, held back by `span_delay_periods`, with room
    // for a picture or two made late; a longer span (a throttled page) keeps its newest part.
    static constexpr std::size_t kept_pictures = 8;
    static constexpr std::size_t rgba_size = std::size_t{frame_buffer_size} * 4;
    // A refresh shows the span that ended one retrace period before its animation frame, so the
    // picture of each moment of it has been made even when the intro's timer fired late.
    static constexpr double span_delay_periods = 1;

    // `picture` came on the VGA screen at `start_ms`; it stays there until the next one comes.
    void keep(const Picture& picture, double start_ms);

    // The time `ms` on the intro's clock, in retrace periods: picture n is on the screen during
    // [n, n + 1). Between two pictures' starts the clock runs evenly; past the newest one's
    // start it runs for one period and then stops until the next picture comes.
    double periods_at(double ms) const;

    // The span shown by the refresh whose animation frame came at `to_ms`, the one before it at
    // `from_ms`.
    motion::Span refresh_span(double from_ms, double to_ms) const;

    // Draws the light of the span [begin, end) of the intro's clock into rgba(): each pixel
    // exactly what motion::span_colour gives for it. The pictures of the span no longer kept
    // are left out; a span after the newest picture's period shows the newest. Returns the
    // newest picture drawn, or 0 when the picture would be the one drawn last (nothing to do),
    // unless `again`.
    std::uint64_t draw(motion::Span span, bool again);

    const std::array<std::uint8_t, rgba_size>& rgba() const { return rgba_; }

  private:
    struct Kept {
        StoredPicture picture;
        double start_ms = 0;
    };
    // The kept picture numbered so, or null.
    const Kept* find(std::uint64_t number) const;

    std::array<Kept, kept_pictures> kept_{};
    std::size_t newest_ = 0;         // where the newest is in kept_, once there is one
    std::uint64_t drawn_alone_ = 0;  // the one picture drawn last, or 0 after a blend
    std::array<std::uint8_t, rgba_size> rgba_{};
};
