// Writing each picture as it is made.
#include "host/recorder/recorder.h"

#include "host/interrupt_requests.h"
#include "host/recorder/atomic_file.h"
#include "host/recorder/png_encoder.h"

Recorder::Recorder(FilePattern pattern, FrameLimit limit)
    : pattern_(std::move(pattern)), limit_(limit) {}

void Recorder::retrace(const Picture& picture, Keyboard& keyboard) {
    if (interrupt_requests() > 0) {
        throw RecordError("interrupted; " + std::to_string(pictures_written_) +
                          " pictures were written");
    }
    limit_.at_retrace(picture, keyboard);
    write_file_atomically(pattern_.format(picture.number), encode_png(picture));
    ++pictures_written_;
}
