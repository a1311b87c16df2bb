// Only what changed, straight into the window's pixels, through the scaler's maps.
#include "host/window/processor_drawing.h"

#include <cstddef>
#include <cstring>

namespace {

bool fits(const PixelRows& rows, const Layout& layout) {
    const Rect& t = layout.target;
    return t.x >= 0 && t.y >= 0 && t.x + t.w <= rows.width && t.y + t.h <= rows.height;
}

void fill_black(const PixelRows& rows, const Rect& area) {
    auto* row = static_cast<unsigned char*>(rows.pixels) +
                static_cast<std::size_t>(area.y) * rows.pitch + static_cast<std::size_t>(area.x) * 4;
    for (int y = 0; y < area.h; ++y, row += rows.pitch) {
        std::memset(row, 0, static_cast<std::size_t>(area.w) * 4);
    }
}

void* target_origin(const PixelRows& rows, const Layout& layout) {
    return static_cast<unsigned char*>(rows.pixels) +
           static_cast<std::size_t>(layout.target.y) * rows.pitch +
           static_cast<std::size_t>(layout.target.x) * 4;
}

}  // namespace

void ProcessorDrawing::draw(const StoredPicture& picture, const Layout& layout) {
    const auto started = std::chrono::steady_clock::now();
    const bool new_colours = colours_.update(picture);
    bool all = !drawn_ || !have_picture_ || new_colours || layout != drawn_layout_;
    if (!all) {
        // Found while the display may still be copying the last picture's pixels.
        changes_.compare(last_.pixels, picture.pixels);
    }
    last_ = picture;
    have_picture_ = true;
    const PixelRows rows = pixels_->pixels();
    if (!fits(rows, layout)) {
        drawn_ = false;  // the window is changing size: its event brings a redraw
        return;
    }
    all = all || !rows.kept;
    if (all) {
        draw_all(rows, layout);
    } else {
        draw_changes(rows, layout);
    }
    pixels_->send(areas_);
    drawn_ = true;
    drawn_layout_ = layout;
    upload_time_ += std::chrono::steady_clock::now() - started;
}

void ProcessorDrawing::redraw(const Layout& layout) {
    const PixelRows rows = pixels_->pixels();
    if (!fits(rows, layout)) {
        drawn_ = false;
        return;
    }
    if (have_picture_ && (!drawn_ || !rows.kept || layout != drawn_layout_)) {
        draw_all(rows, layout);
        drawn_ = true;
        drawn_layout_ = layout;
    } else if (!have_picture_) {
        fill_black(rows, {0, 0, rows.width, rows.height});
    }
    // The window was uncovered or resized: all of it is sent again.
    const Rect whole{0, 0, rows.width, rows.height};
    pixels_->send({&whole, 1});
}

Capture ProcessorDrawing::capture(const Layout& layout) {
    if (!drawn_ || layout != drawn_layout_) {
        redraw(layout);
    }
    return pixels_->read_back();
}

void ProcessorDrawing::draw_all(const PixelRows& rows, const Layout& layout) {
    scaler_.set_layout(layout);
    column_reach_ = reach_of_taps(scaler_.columns(), screen_width);
    const Rect& t = layout.target;
    const Rect bars[] = {{0, 0, rows.width, t.y},
                         {0, t.y + t.h, rows.width, rows.height - t.y - t.h},
                         {0, t.y, t.x, t.h},
                         {t.x + t.w, t.y, rows.width - t.x - t.w, t.h}};
    for (const Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0) {
            fill_black(rows, bar);
        }
    }
    scaler_.scale(colours_, last_.pixels, target_origin(rows, layout), rows.pitch);
    areas_.assign(1, Rect{0, 0, rows.width, rows.height});
}

void ProcessorDrawing::draw_changes(const PixelRows& rows, const Layout& layout) {
    changed_areas(changes_, scaler_, column_reach_, areas_);
    void* origin = target_origin(rows, layout);
    for (Rect& area : areas_) {
        scaler_.scale_area(colours_, last_.pixels, origin, rows.pitch, area);
        area.x += layout.target.x;  // from the target's coordinates to the window's
        area.y += layout.target.y;
    }
}
