// Writing each picture as it is made.
#include "host/recorder/recorder.h"

#include "host/recorder/atomic_file.h"
#include "host/recorder/png_encoder.h"

Recorder::Recorder(FilePattern pattern, FrameLimit limit, const std::atomic<bool>& interrupted)
    : pattern_(std::move(pattern)), limit_(limit), interrupted_(interrupted) {}

void Recorder::retrace(const Picture& picture, Keyboard& keyboard) {
    if (interrupted_.load()) {
        throw RecordError("interrupted; " + std::to_string(pictures_written_) +
                          " pictures were written");
    }
    limit_.at_retrace(picture, keyboard);
    write_file_atomically(pattern_.format(picture.number), encode_png(picture));
    ++pictures_written_;
}
