// SPDX-License-Identifier: GPL-2.0-or-later
// The rate stage: pictures in, frames at a rate of their own out.
#include "host/recorder/frame_rate.h"

#include <array>
#include <stdexcept>

#include "platform/emulated/vga_timing.h"

namespace {

constexpr auto retrace_num = static_cast<std::uint64_t>(RetraceRate::num);
constexpr auto retrace_den = static_cast<std::uint64_t>(RetraceRate::den);

// Periods from the recording's start to the start of frame `index`: i R / N, R = num / den.
double periods_before(std::uint64_t index, unsigned fps) {
    return static_cast<double>(index * retrace_num) / static_cast<double>(retrace_den * fps);
}

class RateStage final : public PictureSink {
  public:
    RateStage(unsigned fps, std::unique_ptr<PictureSink> frames)
        : fps_(fps), frames_(std::move(frames)) {}

    void add(const Picture& picture) override {
        if (picture.number != last_number_ + 1) {
            throw std::logic_error("the rate stage takes every picture in turn");
        }
        last_number_ = picture.number;
        auto held = std::make_shared<StoredPicture>();
        held->assign(picture);
        held_.push_back(std::move(held));
        // Every frame that ends by the end of this picture is complete.
        while (frame_span(next_frame_, fps_).end <= static_cast<double>(last_number_) + 1.0) {
            hand_on(frame_span(next_frame_, fps_));
        }
    }

    void finish() override {
        const double end = static_cast<double>(last_number_) + 1.0;
        if (next_frame_ < frames_at_rate(last_number_, fps_)) {
            hand_on({frame_span(next_frame_, fps_).begin, end});
        }
        frames_->finish();
    }

    std::uint64_t pictures_encoded() const override { return frames_->pictures_encoded(); }

  private:
    void hand_on(motion::Span span) {
        std::array<motion::PictureShare, 64> shares{};
        const std::size_t count = motion::picture_shares(span, shares);
        auto frame = std::make_shared<SpanFrame>();
        frame->number = ++next_frame_;
        for (std::size_t at = 0; at < count && at < shares.size(); ++at) {
            const motion::PictureShare& share = shares[at];
            // Held pictures are consecutive, so the one numbered n is at n - the first's number.
            const std::uint64_t first = held_.front()->number;
            if (share.picture < first || share.picture - first >= held_.size()) {
                throw std::logic_error("the rate stage lost a picture it needed");
            }
            frame->pictures.push_back(held_[share.picture - first]);
            frame->periods.push_back(share.periods);
        }
        // What the next frame no longer reaches.
        const double next_begin = frame_span(next_frame_, fps_).begin;
        while (!held_.empty() && static_cast<double>(held_.front()->number) + 1.0 <= next_begin) {
            held_.pop_front();
        }
        frames_->add_frame(std::move(frame));
    }

    unsigned fps_;
    std::unique_ptr<PictureSink> frames_;
    std::deque<std::shared_ptr<const StoredPicture>> held_;
    std::uint64_t last_number_ = 0;
    std::uint64_t next_frame_ = 0;  // from 0
};

}  // namespace

void PictureSink::add_frame(std::shared_ptr<const SpanFrame>) {
    throw std::logic_error("this format takes pictures, not frames at a rate");
}

motion::Span frame_span(std::uint64_t index, unsigned fps) {
    return {1.0 + periods_before(index, fps), 1.0 + periods_before(index + 1, fps)};
}

std::uint64_t frames_at_rate(std::uint64_t pictures, unsigned fps) {
    // ceil(P N / R)
    const std::uint64_t scaled = pictures * fps * retrace_den;
    return (scaled + retrace_num - 1) / retrace_num;
}

std::vector<Picture> SpanFrame::views() const {
    std::vector<Picture> all;
    all.reserve(pictures.size());
    for (const auto& picture : pictures) {
        all.push_back(picture->view());
    }
    return all;
}

std::unique_ptr<PictureSink> make_rate_stage(unsigned fps, std::unique_ptr<PictureSink> frames) {
    return std::make_unique<RateStage>(fps, std::move(frames));
}
