// SPDX-License-Identifier: GPL-2.0-or-later
// The PNG sequence and the still.
#include "host/recorder/png_sinks.h"

#include "host/files/output_file.h"
#include "host/files/paths.h"
#include "host/files/target_folder.h"
#include "host/png/png_encoder.h"
#include "host/recorder/record_error.h"
#include "host/recorder/work_queue.h"

namespace {

class PngSequenceSink final : public PictureSink {
  public:
    PngSequenceSink(FilePattern pattern, unsigned workers, unsigned square_scale,
                    Temporary temporary, std::shared_ptr<TargetFolder> folder)
        : pattern_(std::move(pattern)),
          square_scale_(square_scale),
          temporary_(temporary),
          folder_(folder ? std::move(folder) : TargetFolder::open(pattern_.directory())),
          queue_(workers, 2 * std::size_t{workers}) {}

    void add(const Picture& picture) override {
        encode_on(queue_, picture, [this](const StoredPicture& held) {
            write_whole_file(folder_, pattern_.format(held.number),
                             encode_png(held.view(), square_scale_), temporary_);
        });
    }

    void finish() override { queue_.drain(); }

  private:
    FilePattern pattern_;
    unsigned square_scale_;
    Temporary temporary_;
    std::shared_ptr<TargetFolder> folder_;
    WorkQueue queue_;  // last: its workers stop before the pattern goes
};

class PngStillSink final : public PictureSink {
  public:
    PngStillSink(std::string path, std::uint64_t number, unsigned square_scale, Temporary temporary,
                 std::shared_ptr<TargetFolder> folder)
        : path_(std::move(path)),
          number_(number),
          square_scale_(square_scale),
          temporary_(temporary),
          folder_(folder ? std::move(folder) : TargetFolder::open(directory_of(path_))) {}

    void add(const Picture& picture) override {
        if (picture.number == number_) {
            png_ = encode_png(picture, square_scale_);
        }
        picture_encoded();  // the others take no work
    }

    void finish() override {
        if (png_.empty()) {
            throw RecordError("the intro ended before picture " + std::to_string(number_));
        }
        write_whole_file(folder_, path_, png_, temporary_);
    }

  private:
    std::string path_;
    std::uint64_t number_;
    unsigned square_scale_;
    Temporary temporary_;
    std::shared_ptr<TargetFolder> folder_;
    std::vector<std::uint8_t> png_;
};

}  // namespace

std::unique_ptr<PictureSink> make_png_sequence_sink(FilePattern pattern, unsigned workers,
                                                    unsigned square_scale, Temporary temporary,
                                                    std::shared_ptr<TargetFolder> folder) {
    return std::make_unique<PngSequenceSink>(std::move(pattern), workers, square_scale, temporary,
                                             std::move(folder));
}

std::unique_ptr<PictureSink> make_png_still_sink(std::string path, std::uint64_t number,
                                                 unsigned square_scale, Temporary temporary,
                                                 std::shared_ptr<TargetFolder> folder) {
    return std::make_unique<PngStillSink>(std::move(path), number, square_scale, temporary,
                                          std::move(folder));
}
