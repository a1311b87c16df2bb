// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG sequence and the still.
#include "host/recorder/png_sinks.h"

#include <mutex>
#include <optional>
#include <vector>

#include "host/files/output_file.h"
#include "host/files/paths.h"
#include "host/files/target_folder.h"
#include "host/png/png_encoder.h"
#include "host/recorder/crt_frames.h"
#include "host/recorder/frame_rate.h"
#include "host/recorder/record_error.h"
#include "host/recorder/span_drawing.h"
#include "host/recorder/work_queue.h"

namespace {

// How a picture becomes a PNG file, on whichever encoding thread takes it: indexed for the
// sharp look, drawn with the CRT look in truecolour otherwise.
class PngPictures {
  public:
    // With Look::crt the drawing is set up once here, at 320N x 240N (N = 3 gives 960 x 720), and
    // encoding threads later draw on copies of it. A scale of 0 must not reach this branch. The
    // sharp look leaves `prepared_` empty.
    PngPictures(unsigned square_scale, Look look) : square_scale_(square_scale), look_(look) {
        if (look == Look::crt) {
            const SquarePixels size{square_scale};
            prepared_.emplace(size.width(), size.height());
        }
    }

    // A frame at a rate: in truecolour, since a span's colours are far more than a palette holds;
    // sharp at the size of the pictures (320 x 200 giving the 5:6 shape, or 320N x 240N).
    std::vector<std::uint8_t> encode(const SpanFrame& frame) {
        std::unique_ptr<SpanDrawing> drawing = take_span_drawing();
        // The lock is not held while drawing and encoding, so threads work in parallel; the
        // drawing is out of the idle list meanwhile, so no other thread can touch it. The last
        // argument is true only for the sharp look at scale 0, whose 320 x 200 pixels are not
        // square.
        std::vector<std::uint8_t> png =
            encode_png_rgb(drawing->draw(frame), drawing->width(), drawing->height(),
                           look_ == Look::sharp && square_scale_ == 0);
        const std::lock_guard lock(mutex_);
        // Given back only after the encoding. If that throws, the drawing is simply destroyed, and
        // a later call copies the prepared one again.
        idle_spans_.push_back(std::move(drawing));
        return png;
    }

    std::vector<std::uint8_t> encode(const Picture& picture) {
        // Whether `prepared_` holds a value is what tells the looks apart here. It can be read
        // without the lock because nothing changes it after the constructor.
        if (!prepared_) {
            return encode_png(picture, square_scale_);
        }
        std::unique_ptr<CrtFrames> frames = take_frames();
        std::vector<std::uint8_t> png =
            encode_png_rgb(frames->draw(picture), frames->width(), frames->height());
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(frames));
        return png;
    }

  private:
    // A drawing of the thread's own: one left by an earlier picture, or a copy of the prepared.
    std::unique_ptr<CrtFrames> take_frames() {
        // The mutex is not recursive, so callers must not hold it here; encode() takes it again
        // only once this has returned.
        const std::lock_guard lock(mutex_);
        if (idle_.empty()) {
            return std::make_unique<CrtFrames>(*prepared_);
        }
        // The pointer is moved out before pop_back() drops the empty slot it leaves, so a drawing
        // belongs either to the list or to one thread.
        std::unique_ptr<CrtFrames> frames = std::move(idle_.back());
        idle_.pop_back();
        return frames;
    }

    std::unique_ptr<SpanDrawing> take_span_drawing() {
        const std::lock_guard lock(mutex_);
        if (!idle_spans_.empty()) {
            std::unique_ptr<SpanDrawing> drawing = std::move(idle_spans_.back());
            idle_spans_.pop_back();
            return drawing;
        }
        // Making it under the lock lets just one thread do so when several get their first frames
        // together. It is never drawn on itself: each caller gets a copy or an idle one.
        if (!prepared_span_) {
            const SquarePixels size{square_scale_};
            prepared_span_ = std::make_unique<SpanDrawing>(
                look_ == Look::crt ? SpanDrawing::crt(size.width(), size.height())
                                   : SpanDrawing::square(size));
        }
        return std::make_unique<SpanDrawing>(*prepared_span_);
    }

    unsigned square_scale_;
    Look look_;
    std::optional<CrtFrames> prepared_;
    std::unique_ptr<SpanDrawing> prepared_span_;  // made with the first frame, under the lock
    std::vector<std::unique_ptr<SpanDrawing>> idle_spans_;
    // Guards both idle lists and `prepared_span_`, but not the drawing itself.
    std::mutex mutex_;
    std::vector<std::unique_ptr<CrtFrames>> idle_;
};

class PngSequenceSink final : public PictureSink {
  public:
    // `folder_` is set from the member `pattern_`, as the parameter has been moved from by then;
    // `pattern_` must therefore stay declared before `folder_`.
    PngSequenceSink(FilePattern pattern, unsigned workers, std::unique_ptr<PngPictures> pictures,
                    Temporary temporary, std::shared_ptr<TargetFolder> folder)
        : pattern_(std::move(pattern)),
          pictures_(std::move(pictures)),
          temporary_(temporary),
          folder_(folder ? std::move(folder) : TargetFolder::open(pattern_.directory())),
          queue_(workers, 2 * std::size_t{workers}) {}

    // Files may be completed in any order, since each name comes from the number held with the
    // copy. The picture counts as encoded only after its file is written.
    void add(const Picture& picture) override {
        encode_on(queue_, picture, [this](const StoredPicture& held) {
            write_whole_file(folder_, pattern_.format(held.number), pictures_->encode(held.view()),
                             temporary_);
        });
    }

    // Frame k goes to pattern.format(k), as picture k does without a rate.
    void add_frame(std::shared_ptr<const SpanFrame> frame) override {
        // The job shares ownership of the frame, which keeps it alive without a copy of its
        // contents.
        queue_.submit([this, frame = std::move(frame)] {
            write_whole_file(folder_, pattern_.format(frame->number), pictures_->encode(*frame),
                             temporary_);
            picture_encoded();
        });
    }

    void finish() override { queue_.drain(); }

  private:
    FilePattern pattern_;
    std::unique_ptr<PngPictures> pictures_;
    Temporary temporary_;
    std::shared_ptr<TargetFolder> folder_;
    WorkQueue queue_;  // last: its workers stop before the pattern goes
};

// Encodes on the thread that calls add(), without a queue, and writes nothing before finish(), so
// an abandoned recording leaves no still.
class PngStillSink final : public PictureSink {
  public:
    PngStillSink(std::string path, std::uint64_t number, std::unique_ptr<PngPictures> pictures,
                 Temporary temporary, std::shared_ptr<TargetFolder> folder)
        : path_(std::move(path)),
          number_(number),
          pictures_(std::move(pictures)),
          temporary_(temporary),
          folder_(folder ? std::move(folder) : TargetFolder::open(directory_of(path_))) {}

    void add(const Picture& picture) override {
        if (picture.number == number_) {
            png_ = pictures_->encode(picture);
        }
        // Counted for each picture, wanted or not, so that progress moves through the whole
        // recording.
        picture_encoded();  // the others take no work
    }

    void finish() override {
        // An encoded PNG has at least its signature, so empty means that no picture with this
        // number was added.
        if (png_.empty()) {
            throw RecordError("the intro ended before picture " + std::to_string(number_));
        }
        write_whole_file(folder_, path_, png_, temporary_);
    }

  private:
    std::string path_;
    std::uint64_t number_;
    std::unique_ptr<PngPictures> pictures_;
    Temporary temporary_;
    std::shared_ptr<TargetFolder> folder_;
    std::vector<std::uint8_t> png_;
};

}  // namespace

std::unique_ptr<PictureSink> make_png_sequence_sink(FilePattern pattern, unsigned workers,
                                                    unsigned square_scale, Temporary temporary,
                                                    std::shared_ptr<TargetFolder> folder,
                                                    Look look) {
    return std::make_unique<PngSequenceSink>(std::move(pattern), workers,
                                             std::make_unique<PngPictures>(square_scale, look),
                                             temporary, std::move(folder));
}

std::unique_ptr<PictureSink> make_png_still_sink(std::string path, std::uint64_t number,
                                                 unsigned square_scale, Temporary temporary,
                                                 std::shared_ptr<TargetFolder> folder, Look look) {
    return std::make_unique<PngStillSink>(std::move(path), number,
                                          std::make_unique<PngPictures>(square_scale, look),
                                          temporary, std::move(folder));
}
