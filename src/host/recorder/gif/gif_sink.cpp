// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF writer. The viewer's canvas is tracked in RGB, since a GIF frame paints colours, not
// palette indexes: a frame holds the rectangle whose colours changed, with the pixels inside it
// that kept their colour made transparent, so both the rectangle and the LZW runs stay small.
// Scaled to square pixels, the rectangle is found on the picture and then widened.
#include <algorithm>
#include <array>

#include "host/png/square_pixels.h"
#include "host/recorder/gif/gif_encoder.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/record_error.h"
#include "host/recorder/refresh_rate.h"
#include "host/recorder/work_queue.h"
#include "platform/emulated/dac_colours.h"

namespace {

constexpr std::uint64_t pictures_per_frame = 2;
constexpr int no_transparent = -1;  // 2/70.086 s = 2.85 cs, above the 2 cs floor

// Centiseconds from the start to the beginning of picture `number`, rounded; frame delays are
// differences of these, so their sum stays within half a centisecond of the real duration.
std::uint64_t centiseconds_before(std::uint64_t number) {
    const std::uint64_t ticks = (number - 1) * 100 * refresh_denominator;
    return (ticks + refresh_numerator / 2) / refresh_numerator;
}

class GifSink final : public PictureSink {
  public:
    GifSink(OutputFile out, std::uint64_t total_pictures, unsigned square_scale)
        : out_(std::move(out)), total_(total_pictures), square_{square_scale}, queue_(1, 8) {
        if (square_scale != 0) {
            width_ = square_.width();
            height_ = square_.height();
        }
    }

    ~GifSink() override { queue_.stop(); }

    void add(const Picture& picture) override {
        last_number_ = picture.number;
        // A frame lasts at least two pictures, so a last odd one joins the frame before it.
        if ((picture.number - 1) % pictures_per_frame != 0 || picture.number >= total_) {
            return;
        }
        encode_on(
            queue_, picture, [this](const StoredPicture& held) { add_frame(held); },
            pictures_per_frame);
    }

    void finish() override {
        queue_.drain();
        if (!opened_) {
            throw RecordError("no picture to make a GIF of");
        }
        close_pending(last_number_ + 1);
        gif_.end();
        write_out();
        WorkQueue::throw_if_stop_requested();
        out_.commit();
        if (last_number_ > pictures_encoded()) {
            picture_encoded(last_number_ - pictures_encoded());  // the last frame's odd picture
        }
    }

  private:
    void write_out() {
        out_.write(gif_.bytes());
        gif_.bytes().clear();
    }

    GifColours colour_map() const {
        GifColours colours{};
        for (std::size_t entry = 0; entry < dac_entries; ++entry) {
            colours[entry] = colours_.rgb(static_cast<std::uint8_t>(entry));
        }
        return colours;
    }

    void open(const StoredPicture& first) {
        global_ = first.dac;
        gif_.begin(width_, height_, colour_map());
        opened_ = true;
        canvas_.fill(0);  // no opaque colour, nothing painted yet: the first frame covers all of it
    }

    // The previous frame's delay is known once the next frame starts, so it is patched into
    // its control block before its bytes go out.
    void close_pending(std::uint64_t next_number) {
        if (pending_delay_at_ == 0) {
            return;
        }
        const std::uint64_t delay =
            centiseconds_before(next_number) - centiseconds_before(pending_number_);
        gif_.bytes()[pending_delay_at_] = static_cast<std::uint8_t>(delay & 0xFF);
        gif_.bytes()[pending_delay_at_ + 1] = static_cast<std::uint8_t>(delay >> 8);
        pending_delay_at_ = 0;
        write_out();
    }

    void add_frame(const StoredPicture& picture) {
        colours_.update(picture);
        if (!opened_) {
            open(picture);
        }
        // A copy, so the compiler knows that writing the canvas leaves the colours alone.
        const std::array<std::uint32_t, dac_entries> colours = colours_.argb_words();
        // The rectangle of changed colours.
        unsigned left = screen_width, right = 0, top = screen_height, bottom = 0;
        for (unsigned row = 0; row < screen_height; ++row) {
            const std::uint8_t* pixels = picture.pixels.data() + row * screen_width;
            const std::uint32_t* shown = canvas_.data() + row * screen_width;
            unsigned first = screen_width, last = 0;
            for (unsigned column = 0; column < screen_width; ++column) {
                if (colours[pixels[column]] != shown[column]) {
                    first = std::min(first, column);
                    last = column;
                }
            }
            if (first <= last && first < screen_width) {
                left = std::min(left, first);
                right = std::max(right, last);
                top = std::min(top, row);
                bottom = row;
            }
        }
        if (left > right) {
            return;  // nothing changed: the frame on show simply lasts longer
        }
        close_pending(picture.number);

        const unsigned width = right - left + 1, height = bottom - top + 1;
        std::array<bool, dac_entries> used{};
        for (unsigned row = top; row <= bottom; ++row) {
            for (unsigned column = left; column <= right; ++column) {
                const std::size_t at = std::size_t{row} * screen_width + column;
                if (colours[picture.pixels[at]] != canvas_[at]) {
                    used[picture.pixels[at]] = true;
                }
            }
        }
        int transparent = no_transparent;
        for (int entry = dac_entries - 1; entry >= 0; --entry) {
            if (!used[static_cast<std::size_t>(entry)]) {
                transparent = entry;
                break;
            }
        }
        rect_.resize(std::size_t{width} * height);
        for (unsigned row = top; row <= bottom; ++row) {
            for (unsigned column = left; column <= right; ++column) {
                const std::size_t at = std::size_t{row} * screen_width + column;
                const std::uint8_t index = picture.pixels[at];
                const bool kept = colours[index] == canvas_[at];
                rect_[std::size_t{row - top} * width + (column - left)] =
                    kept && transparent != no_transparent ? static_cast<std::uint8_t>(transparent)
                                                          : index;
                canvas_[at] = colours[index];
            }
        }

        gif_.control(transparent);
        pending_delay_at_ = gif_.delay_offset();
        pending_number_ = picture.number;

        // A local colour table only where the DAC is not the first picture's (the fade).
        const GifColours local = colour_map();
        const Rectangle shown = square_.scale == 0 ? Rectangle{left, top, width, height}
                                                   : widen(left, top, width, height);
        const std::vector<std::uint8_t>& pixels = square_.scale == 0 ? rect_ : widened_;
        gif_.image(shown.left, shown.top, shown.width, shown.height,
                   picture.dac == global_ ? nullptr : &local, pixels);
    }

    struct Rectangle {
        unsigned left, top, width, height;
    };

    // The rectangle of the picture in rect_, as the rows and columns of the square-pixel
    // picture that show it, into widened_.
    Rectangle widen(unsigned left, unsigned top, unsigned width, unsigned height) {
        const unsigned scale = square_.scale;
        const unsigned first = square_.first_row(top);
        const unsigned end =
            top + height == screen_height ? square_.height() : square_.first_row(top + height);
        const Rectangle shown{left * scale, first, width * scale, end - first};
        widened_.resize(std::size_t{shown.width} * shown.height);
        std::uint8_t* out = widened_.data();
        for (unsigned y = first; y < end; ++y) {
            const std::uint8_t* row =
                rect_.data() + std::size_t{square_.source_row(y) - top} * width;
            for (unsigned x = 0; x < shown.width; ++x) {
                *out++ = row[x / scale];
            }
        }
        return shown;
    }

    OutputFile out_;
    std::uint64_t total_;
    std::uint64_t last_number_ = 0;
    GifEncoder gif_;
    bool opened_ = false;
    std::array<std::uint8_t, dac_components> global_{};
    DacColours colours_;
    std::array<std::uint32_t, frame_buffer_size> canvas_{};  // what the viewer shows, ARGB
    std::vector<std::uint8_t> rect_;
    SquarePixels square_;  // scale 0: the picture's own 320 x 200
    unsigned width_ = screen_width;
    unsigned height_ = screen_height;
    std::vector<std::uint8_t> widened_;
    std::size_t pending_delay_at_ = 0;
    std::uint64_t pending_number_ = 0;
    WorkQueue queue_;  // last: its worker stops before what it uses goes
};

}  // namespace

Availability gif_availability() {
    return Availability::yes();
}

std::unique_ptr<PictureSink> make_gif_sink(OutputFile out, std::uint64_t total_pictures,
                                           unsigned square_scale) {
    return std::make_unique<GifSink>(std::move(out), total_pictures, square_scale);
}
