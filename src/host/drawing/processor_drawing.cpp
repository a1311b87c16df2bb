// SPDX-License-Identifier: GPL-2.0-or-later
// Only what changed, straight into the window's pixels, through the maps of the look's scaler.
#include "host/drawing/processor_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Draws a picture, or the blend of a span of pictures, into the window's pixels and sends the
// areas that were drawn. The two draw calls decide whether everything must be drawn or just the
// changes, and draw_and_send then takes the pixels, draws and sends areas_. A full drawing also
// sets up the scaler and rebuilds reach_, which the partial drawing relies on, so a new look or
// layout has to go through a full one first. Areas are in the target's coordinates while scaling
// and in the window's when sent.
Rect intersection(const Rect& a, const Rect& b) {
    const int left = std::max(a.x, b.x);
    const int top = std::max(a.y, b.y);
    const int right = std::min(a.x + a.w, b.x + b.w);
    const int bottom = std::min(a.y + a.h, b.y + b.h);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// Gives the crt scaler's reaches the type that change_reach takes, so both looks share the search
// for changed areas.
std::vector<Span> spans_of(const std::vector<CrtScaler::Reach>& reaches) {
    std::vector<Span> spans;
    spans.reserve(reaches.size());
    for (const CrtScaler::Reach& reach : reaches) {
        spans.push_back({reach.begin, reach.end});
    }
    return spans;
}

// The part of the target inside the window's pixels, in the target's own coordinates: all of
// it but for a window smaller than the picture, or one whose pixels have not caught up with
// its new size yet.
Rect visible_part(const PixelRows& rows, const Layout& layout) {
    const Rect& t = layout.target;
    // A window 300 wide with a 320 wide target has t.x = -10, so the window starts at target
    // column 10 and 300 columns are visible.
    return intersection({0, 0, t.w, t.h}, {-t.x, -t.y, rows.width, rows.height});
}

void* pixel_at(const PixelRows& rows, int x, int y) {
    // Four bytes a pixel, with rows pitch bytes apart; x and y must not be negative, as they are
    // cast to an unsigned type.
    return static_cast<unsigned char*>(rows.pixels) + static_cast<std::size_t>(y) * rows.pitch +
           static_cast<std::size_t>(x) * 4;
}

void fill_black(const PixelRows& rows, const Rect& area) {
    const Rect inside = intersection(area, {0, 0, rows.width, rows.height});
    auto* row = static_cast<unsigned char*>(pixel_at(rows, inside.x, inside.y));
    for (int y = 0; y < inside.h; ++y, row += rows.pitch) {
        std::memset(row, 0, static_cast<std::size_t>(inside.w) * 4);
    }
}

}  // namespace

void ProcessorDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    const auto started = std::chrono::steady_clock::now();
    const bool new_colours = colours_.update(picture);
    // New colours can alter pixels whose values stayed the same, which a comparison of values
    // would miss. After a span the window shows a blend and not last_, so comparing with last_
    // would say nothing about what is on screen.
    bool all = !drawn_ || !have_picture_ || new_colours || layout != drawn_layout_ || showing_span_;
    if (!all) {
        // Found while the display may still be copying the last picture's pixels.
        changes_.compare(last_.pixels, picture.pixels);
    }
    // Replaced after the comparison, which needs the old picture.
    last_ = picture;
    have_picture_ = true;
    showing_span_ = false;
    span_colours_.forget();
    draw_and_send(all, layout, started);
}

void ProcessorDrawing::draw_span(const SpanPictures& span, const Layout& layout) {
    if (span.count == 0) {
        return;
    }
    if (look_ == Look::crt) {
        draw(span.newest(), layout);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    if (!showing_span_) {
        span_colours_.forget();
    }
    // Called before the other conditions are looked at, so that their short circuit cannot skip
    // taking in the span.
    bool all = span_colours_.set(span);
    all = all || !drawn_ || !have_picture_ || layout != drawn_layout_ || !showing_span_;
    if (!all) {
        static const std::array<std::uint8_t, frame_buffer_size> unchanged{};
        // Against a picture of zeros, any nonzero byte in changed() counts as a changed pixel, so
        // the same comparison yields the spans.
        changes_.compare(unchanged, span_colours_.changed());
    }
    have_picture_ = true;
    showing_span_ = true;
    draw_and_send(all, layout, started);
}

void ProcessorDrawing::draw_and_send(bool all, const Layout& layout,
                                     std::chrono::steady_clock::time_point started) {
    const auto waiting = std::chrono::steady_clock::now();
    const PixelRows rows = pixels_->pixels();
    const auto waited = std::chrono::steady_clock::now() - waiting;  // for the display, not work
    // Pixels that were not kept no longer hold the last drawing, and drawing just the changes
    // would leave the rest wrong.
    all = all || !rows.kept;
    if (all) {
        draw_all(rows, layout);
    } else {
        draw_changes(rows, layout);
    }
    pixels_->send(areas_);
    drawn_ = true;
    drawn_layout_ = layout;
    // started was taken before the colours were converted and compared, so that work counts: 10 ms
    // in all with 4 ms of waiting adds 6.
    upload_time_ += std::chrono::steady_clock::now() - started - waited;
}

bool ProcessorDrawing::set_look(Look look) {
    if (look != look_) {
        look_ = look;
        drawn_ = false;  // nothing in the window's pixels is this look's yet
        if (look == Look::crt) {
            showing_span_ = false;  // the crt look draws the pictures themselves
        }
    }
    return true;
}

void ProcessorDrawing::redraw(const Layout& layout) {
    const PixelRows rows = pixels_->pixels();
    if (have_picture_ && (!drawn_ || !rows.kept || layout != drawn_layout_)) {
        draw_all(rows, layout);
        drawn_ = true;
        drawn_layout_ = layout;
    } else if (!have_picture_) {
        // drawn_ stays false here, so the first picture is drawn in full.
        fill_black(rows, {0, 0, rows.width, rows.height});
    }
    // The window was uncovered or resized: all of it is sent again.
    const Rect whole{0, 0, rows.width, rows.height};
    pixels_->send({&whole, 1});
}

Capture ProcessorDrawing::capture(const Layout& layout) {
    // Pixels drawn for another look or layout are brought up to date before they are read.
    if (!drawn_ || layout != drawn_layout_) {
        redraw(layout);
    }
    return pixels_->read_back();
}

void ProcessorDrawing::draw_all(const PixelRows& rows, const Layout& layout) {
    const Rect& t = layout.target;
    if (look_ == Look::crt) {
        crt_.set_size(t.w, t.h);
        crt_.set_picture(last_.pixels, last_.dac);
        reach_ = change_reach(spans_of(crt_.column_reach()), spans_of(crt_.row_reach()), t.h);
    } else {
        sharp_.set_layout(layout);
        reach_ = change_reach(sharp_);
    }
    // The top and bottom bars take the full width and the side bars just the target's rows, so no
    // corner is filled twice. A 1440 x 1080 target in a 1920 x 1080 window leaves two side bars of
    // 240 columns, at 0 and 1680.
    const Rect bars[] = {{0, 0, rows.width, t.y},
                         {0, t.y + t.h, rows.width, rows.height - t.y - t.h},
                         {0, t.y, t.x, t.h},
                         {t.x + t.w, t.y, rows.width - t.x - t.w, t.h}};
    for (const Rect& bar : bars) {
        // A target larger than the window gives bars of negative size, which are skipped.
        if (bar.w > 0 && bar.h > 0) {
            fill_black(rows, bar);
        }
    }
    const Rect shown = visible_part(rows, layout);
    if (shown.w > 0 && shown.h > 0) {
        // The area is given in the target's coordinates, but the pointer is to the area's own
        // first pixel in the window.
        scale_area(shown, pixel_at(rows, t.x + shown.x, t.y + shown.y), rows.pitch);
    }
    areas_.assign(1, Rect{0, 0, rows.width, rows.height});
}

void ProcessorDrawing::draw_changes(const PixelRows& rows, const Layout& layout) {
    changed_areas(changes_, reach_, areas_);
    if (look_ == Look::crt) {
        crt_.set_picture(last_.pixels, last_.dac);
    }
    const Rect shown = visible_part(rows, layout);
    const Rect& t = layout.target;
    std::size_t kept = 0;
    for (const Rect& changed : areas_) {
        const Rect area = intersection(changed, shown);
        if (area.w == 0 || area.h == 0) {
            continue;
        }
        scale_area(area, pixel_at(rows, t.x + area.x, t.y + area.y), rows.pitch);
        // From the target's coordinates to the window's.
        areas_[kept++] = {t.x + area.x, t.y + area.y, area.w, area.h};
    }
    // Drops the places left by areas that fell outside the window.
    areas_.resize(kept);
}

void ProcessorDrawing::scale_area(const Rect& area, void* out, std::size_t pitch) {
    if (look_ == Look::crt) {
        crt_.draw_area(out, pitch, {area.x, area.y, area.w, area.h});
    } else if (showing_span_) {
        sharp_.scale_area(span_colours_.argb(), out, pitch, area);
    } else {
        sharp_.scale_area(colours_, last_.pixels, out, pitch, area);
    }
}
