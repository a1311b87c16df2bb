// SPDX-License-Identifier: GPL-2.0-or-later
// The GIF writer. The viewer's canvas is tracked in RGB, since a GIF frame paints colours, not
// palette indexes: a frame holds the rectangle whose colours changed, with the pixels inside it
// that kept their colour made transparent, so both the rectangle and the LZW runs stay small.
// Scaled to square pixels, the rectangle is found on the picture and then widened.
#include <gif_lib.h>

#include <algorithm>
#include <array>

#include "host/png/square_pixels.h"
#include "host/recorder/frame_rate.h"
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/record_error.h"
#include "host/recorder/refresh_rate.h"
#include "host/recorder/span_drawing.h"
#include "host/recorder/work_queue.h"
#include "platform/emulated/dac_colours.h"

namespace {

constexpr std::uint64_t pictures_per_frame = 2;  // 2/70.086 s = 2.85 cs, above the 2 cs floor

// Centiseconds from the start to the beginning of picture `number`, rounded; frame delays are
// differences of these, so their sum stays within half a centisecond of the real duration.
std::uint64_t centiseconds_before(std::uint64_t number) {
    const std::uint64_t ticks = (number - 1) * 100 * refresh_denominator;
    return (ticks + refresh_numerator / 2) / refresh_numerator;
}

// Centiseconds from the start to the beginning of frame `number` at `fps`, rounded likewise.
std::uint64_t centiseconds_before(std::uint64_t number, unsigned fps) {
    return ((number - 1) * 100 + fps / 2) / fps;
}

using Palette = std::array<std::uint32_t, dac_entries>;  // 0xFFRRGGBB

// A frame's colours as palette indexes and their palette: all of them where there are at most
// 256 (at a few pictures a frame, nearly always); else the 256 most used, and each other colour
// shown as the nearest of those.
void index_colours(std::span<const std::uint32_t, frame_buffer_size> colours,
                   std::span<std::uint8_t, frame_buffer_size> indexes, Palette& palette) {
    std::vector<std::uint32_t> seen;  // in the order they appear
    std::vector<std::uint32_t> counts;
    std::vector<std::uint32_t> sorted(colours.begin(), colours.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    counts.assign(sorted.size(), 0);
    for (const std::uint32_t colour : colours) {
        ++counts[static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), colour) -
                                          sorted.begin())];
    }
    // Kept: all, or the most used (the darker first where as many), in order of the colour.
    std::vector<std::size_t> order(sorted.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        order[at] = at;
    }
    if (order.size() > dac_entries) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return counts[a] > counts[b]; });
        order.resize(dac_entries);
        std::sort(order.begin(), order.end());
    }
    palette.fill(0xFF000000U);
    std::vector<int> index_of(sorted.size(), -1);
    for (std::size_t at = 0; at < order.size(); ++at) {
        palette[at] = sorted[order[at]];
        index_of[order[at]] = static_cast<int>(at);
    }
    const auto channel = [](std::uint32_t colour, unsigned shift) {
        return static_cast<int>((colour >> shift) & 0xFFU);
    };
    for (std::size_t colour = 0; colour < sorted.size(); ++colour) {
        if (index_of[colour] >= 0) {
            continue;
        }
        int best = 0;
        int best_distance = -1;
        for (std::size_t at = 0; at < order.size(); ++at) {
            int distance = 0;
            for (const unsigned shift : {16U, 8U, 0U}) {
                const int step = channel(sorted[colour], shift) - channel(palette[at], shift);
                distance += step * step;
            }
            if (best_distance < 0 || distance < best_distance) {
                best_distance = distance;
                best = static_cast<int>(at);
            }
        }
        index_of[colour] = best;
    }
    for (std::size_t pixel = 0; pixel < frame_buffer_size; ++pixel) {
        const auto colour =
            std::lower_bound(sorted.begin(), sorted.end(), colours[pixel]) - sorted.begin();
        indexes[pixel] = static_cast<std::uint8_t>(index_of[static_cast<std::size_t>(colour)]);
    }
}

class GifSink final : public PictureSink {
  public:
    GifSink(OutputFile out, std::uint64_t total_pictures, unsigned square_scale,
            std::optional<unsigned> fps)
        : out_(std::move(out)),
          total_(total_pictures),
          fps_(fps),
          square_{square_scale},
          queue_(1, 8) {
        if (square_scale != 0) {
            width_ = square_.width();
            height_ = square_.height();
        }
    }

    ~GifSink() override {
        queue_.stop();
        if (gif_ != nullptr) {
            int error = 0;
            EGifCloseFile(gif_, &error);
        }
    }

    void add(const Picture& picture) override {
        last_number_ = picture.number;
        // A frame lasts at least two pictures, so a last odd one joins the frame before it.
        if ((picture.number - 1) % pictures_per_frame != 0 || picture.number >= total_) {
            return;
        }
        encode_on(
            queue_, picture, [this](const StoredPicture& held) { paint_picture(held); },
            pictures_per_frame);
    }

    // At a rate, every frame is one (at most 50 a second: 2 cs each).
    void add_frame(std::shared_ptr<const SpanFrame> frame) override {
        last_number_ = frame->number;
        queue_.submit([this, frame = std::move(frame)] {
            paint_span(*frame);
            picture_encoded();
        });
    }

    void finish() override {
        queue_.drain();
        if (gif_ == nullptr) {
            throw RecordError("no picture to make a GIF of");
        }
        close_pending(start_of(last_number_ + 1));
        GifFileType* gif = gif_;
        gif_ = nullptr;  // closed, and freed, whatever the result
        if (EGifCloseFile(gif, nullptr) != GIF_OK) {
            throw RecordError("the GIF encoder failed to end the file");
        }
        write_out();
        WorkQueue::throw_if_stop_requested();
        out_.commit();
        if (!fps_ && last_number_ > pictures_encoded()) {
            picture_encoded(last_number_ - pictures_encoded());  // the last frame's odd picture
        }
    }

  private:
    static int collect(GifFileType* gif, const GifByteType* bytes, int length) {
        auto* self = static_cast<GifSink*>(gif->UserData);
        self->bytes_.insert(self->bytes_.end(), bytes, bytes + length);
        return length;
    }

    void check(int result) {
        if (result != GIF_OK) {
            throw RecordError("the GIF encoder failed: " +
                              std::string(GifErrorString(gif_ != nullptr ? gif_->Error : 0)));
        }
    }

    void write_out() {
        out_.write(bytes_);
        bytes_.clear();
    }

    // When the picture or frame numbered so begins, in centiseconds.
    std::uint64_t start_of(std::uint64_t number) const {
        return fps_ ? centiseconds_before(number, *fps_) : centiseconds_before(number);
    }

    static ColorMapObject* colour_map(const Palette& palette) {
        std::array<GifColorType, dac_entries> colours{};
        for (std::size_t entry = 0; entry < dac_entries; ++entry) {
            const std::uint32_t word = palette[entry];
            colours[entry] = {static_cast<GifByteType>(word >> 16U),
                              static_cast<GifByteType>(word >> 8U), static_cast<GifByteType>(word)};
        }
        return GifMakeMapObject(dac_entries, colours.data());
    }

    void open(const Palette& first) {
        int error = 0;
        gif_ = EGifOpen(this, collect, &error);
        if (gif_ == nullptr) {
            throw RecordError("the GIF encoder failed: " + std::string(GifErrorString(error)));
        }
        EGifSetGifVersion(gif_, true);
        global_ = first;
        ColorMapObject* map = colour_map(first);
        const int result =
            EGifPutScreenDesc(gif_, static_cast<int>(width_), static_cast<int>(height_), 8, 0, map);
        GifFreeMapObject(map);
        check(result);
        // Loop forever.
        static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A',
                                                  'P', 'E', '2', '.', '0'};
        static const GifByteType loop[] = {1, 0, 0};
        check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
        check(EGifPutExtensionBlock(gif_, sizeof application, application));
        check(EGifPutExtensionBlock(gif_, sizeof loop, loop));
        check(EGifPutExtensionTrailer(gif_));
        canvas_.fill(0);  // no opaque colour, nothing painted yet: the first frame covers all of it
    }

    // The previous frame's delay is known once the next frame starts, so it is patched into
    // its control block before its bytes go out.
    void close_pending(std::uint64_t next_start) {
        if (pending_delay_at_ == 0) {
            return;
        }
        const std::uint64_t delay = next_start - pending_start_;
        bytes_[pending_delay_at_] = static_cast<std::uint8_t>(delay & 0xFF);
        bytes_[pending_delay_at_ + 1] = static_cast<std::uint8_t>(delay >> 8);
        pending_delay_at_ = 0;
        write_out();
    }

    void paint_picture(const StoredPicture& picture) {
        colours_.update(picture);
        paint(picture.pixels, colours_.argb_words(), start_of(picture.number));
    }

    void paint_span(const SpanFrame& frame) {
        span_colours(frame, span_colours_);
        Palette palette{};
        index_colours(span_colours_, span_indexes_, palette);
        paint(span_indexes_, palette, start_of(frame.number));
    }

    // A frame of palette indexes, shown from `start` (in centiseconds) on.
    void paint(std::span<const std::uint8_t, frame_buffer_size> indexes, const Palette& palette,
               std::uint64_t start) {
        if (gif_ == nullptr) {
            open(palette);
        }
        // A copy, so the compiler knows that writing the canvas leaves the colours alone.
        const Palette colours = palette;
        // The rectangle of changed colours.
        unsigned left = screen_width, right = 0, top = screen_height, bottom = 0;
        for (unsigned row = 0; row < screen_height; ++row) {
            const std::uint8_t* pixels = indexes.data() + row * screen_width;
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
            if (!fps_) {
                return;  // nothing changed: the frame on show simply lasts longer
            }
            // At a rate every frame is one, so players count them as the time gives: a pixel
            // that keeps its colour.
            left = right = top = bottom = 0;
        }
        close_pending(start);

        const unsigned width = right - left + 1, height = bottom - top + 1;
        std::array<bool, dac_entries> used{};
        for (unsigned row = top; row <= bottom; ++row) {
            for (unsigned column = left; column <= right; ++column) {
                const std::size_t at = std::size_t{row} * screen_width + column;
                if (colours[indexes[at]] != canvas_[at]) {
                    used[indexes[at]] = true;
                }
            }
        }
        int transparent = NO_TRANSPARENT_COLOR;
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
                const std::uint8_t index = indexes[at];
                const bool kept = colours[index] == canvas_[at];
                rect_[std::size_t{row - top} * width + (column - left)] =
                    kept && transparent != NO_TRANSPARENT_COLOR
                        ? static_cast<GifPixelType>(transparent)
                        : index;
                canvas_[at] = colours[index];
            }
        }

        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.UserInputFlag = false;
        control.DelayTime = 0;  // patched when the next frame starts
        control.TransparentColor = transparent;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        pending_delay_at_ = bytes_.size() + 4;  // after 21 F9 04 and the flags byte
        pending_start_ = start;
        check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension));

        // A local colour table only where the colours are not the first frame's (the fade).
        ColorMapObject* local = palette == global_ ? nullptr : colour_map(palette);
        const Rectangle shown = square_.scale == 0 ? Rectangle{left, top, width, height}
                                                   : widen(left, top, width, height);
        const int described = EGifPutImageDesc(
            gif_, static_cast<int>(shown.left), static_cast<int>(shown.top),
            static_cast<int>(shown.width), static_cast<int>(shown.height), false, local);
        if (local != nullptr) {
            GifFreeMapObject(local);
        }
        check(described);
        std::vector<GifPixelType>& pixels = square_.scale == 0 ? rect_ : widened_;
        check(EGifPutLine(gif_, pixels.data(), static_cast<int>(pixels.size())));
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
        GifPixelType* out = widened_.data();
        for (unsigned y = first; y < end; ++y) {
            const GifPixelType* row =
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
    GifFileType* gif_ = nullptr;
    std::optional<unsigned> fps_;
    Palette global_{};
    DacColours colours_;
    std::array<std::uint32_t, frame_buffer_size> canvas_{};  // what the viewer shows, ARGB
    std::vector<GifPixelType> rect_;
    SquarePixels square_;  // scale 0: the picture's own 320 x 200
    unsigned width_ = screen_width;
    unsigned height_ = screen_height;
    std::vector<GifPixelType> widened_;
    std::vector<std::uint8_t> bytes_;
    std::size_t pending_delay_at_ = 0;
    std::uint64_t pending_start_ = 0;                              // in centiseconds
    std::array<std::uint32_t, frame_buffer_size> span_colours_{};  // of the frame at a rate
    std::array<std::uint8_t, frame_buffer_size> span_indexes_{};
    WorkQueue queue_;  // last: its worker stops before what it uses goes
};

}  // namespace

Availability gif_availability() {
    return Availability::yes();
}

std::unique_ptr<PictureSink> make_gif_sink(OutputFile out, std::uint64_t total_pictures,
                                           unsigned square_scale, std::optional<unsigned> fps) {
    return std::make_unique<GifSink>(std::move(out), total_pictures, square_scale, fps);
}
