// SPDX-License-Identifier: GPL-2.0-or-later
// What the page asks the module about motion: which a display of the rate it measured gets, and
// the light of one refresh's span drawn from the last pictures (host/web/span_picture.h).
#include <emscripten.h>

#include <optional>

#include "host/look/motion_light.h"
#include "host/web/page.h"
#include "host/web/span_picture.h"

namespace {

motion::Span last_span;

}  // namespace

SpanPicture& page_span_picture() {
    static SpanPicture pictures;  // whole pictures, too big for the module's small stack
    return pictures;
}

// `asked`: -1 when neither the address nor the visitor said, else Motion's value (0 exact,
// 1 smooth); `display_hz`: the rate the page measured, or 0 while it does not know it. The page
// has no --vsync: its animation frames come at the display's refreshes.
extern "C" EMSCRIPTEN_KEEPALIVE int page_motion_smooth(int asked, double display_hz) {
    const std::optional<Motion> given =
        asked < 0 ? std::nullopt : std::optional(static_cast<Motion>(asked));
    const std::optional<double> rate = display_hz > 0 ? std::optional(display_hz) : std::nullopt;
    return motion::chosen_motion(given, rate, true) == Motion::smooth ? 1 : 0;
}

// The refresh whose animation frame came at `to_ms` after one at `from_ms`: draws its span's
// light into the view the page was given and returns the newest picture in it, or 0 when the
// picture drawn last still stands (unless `again`).
extern "C" EMSCRIPTEN_KEEPALIVE double page_draw_span(double from_ms, double to_ms, int again) {
    SpanPicture& pictures = page_span_picture();
    last_span = pictures.refresh_span(from_ms, to_ms);
    return static_cast<double>(pictures.draw(last_span, again != 0));
}

// The span drawn last, in retrace periods (which: 0 its beginning, 1 its end), for the tests.
extern "C" EMSCRIPTEN_KEEPALIVE double page_drawn_span(int which) {
    return which == 0 ? last_span.begin : last_span.end;
}
