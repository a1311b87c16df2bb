// SPDX-License-Identifier: GPL-2.0-or-later
// Converting and writing on a thread of its own, so the intro goes on meanwhile.
#include "host/recorder/y4m_sink.h"

#include "host/recorder/refresh_rate.h"
#include "host/recorder/work_queue.h"
#include "host/recorder/yuv_frame.h"
#include "platform/emulated/display_shape.h"

namespace {

// Writes pictures as an uncompressed YUV4MPEG2 stream with full-resolution chroma, one frame for
// each picture added. The constructor writes the text header, add() hands each conversion and
// write to the queue, and finish() waits for that work before committing the output. The queue has
// one worker, so frames reach the file in the order they were added, and the shared converter and
// frame buffer need no lock of their own.
class Y4mSink final : public PictureSink {
  public:
    Y4mSink(OutputFile out, unsigned scale)
        : out_(std::move(out)),
          converter_(YuvGeometry{.scale_x = scale, .scale_y = scale, .subsampled = false}),
          frame_(std::size_t{converter_.geometry().width()} * converter_.geometry().height() * 3),
          queue_(1, 8) {
        const YuvGeometry& g = converter_.geometry();
        // Written before any job can be queued, so the header precedes the first frame and never
        // races the worker for the output.
        out_.write("YUV4MPEG2 W" + std::to_string(g.width()) + " H" + std::to_string(g.height()) +
                   " F" + std::to_string(refresh_numerator) + ":" +
                   std::to_string(refresh_denominator) + " Ip A" +
                   std::to_string(pixel_shape.across) + ":" + std::to_string(pixel_shape.down) +
                   " C444 XCOLORRANGE=LIMITED\n");
    }

    void add(const Picture& picture) override {
        encode_on(queue_, picture, [this](const StoredPicture& held) { write_frame(held.view()); });
    }

    void finish() override {
        // drain() throws the first failure of any job, so a frame that could not be written keeps
        // commit() from being reached.
        queue_.drain();
        WorkQueue::throw_if_stop_requested();
        out_.commit();
    }

  private:
    void write_frame(const Picture& picture) {
        const YuvGeometry& g = converter_.geometry();
        // The planes lie back to back without padding, Y then Cb then Cr; at scale 2 each is 640 x
        // 400 = 256000 bytes.
        const std::size_t plane = std::size_t{g.width()} * g.height();
        const int stride = static_cast<int>(g.width());
        converter_.convert(picture,
                           {{frame_.data(), frame_.data() + plane, frame_.data() + 2 * plane},
                            {stride, stride, stride}});
        out_.write("FRAME\n");
        out_.write(frame_);
    }

    OutputFile out_;
    YuvConverter converter_;
    std::vector<std::uint8_t> frame_;
    WorkQueue queue_;  // last: its worker stops before what it uses goes
};

}  // namespace

std::unique_ptr<PictureSink> make_y4m_sink(OutputFile out, unsigned scale) {
    return std::make_unique<Y4mSink>(std::move(out), scale);
}
