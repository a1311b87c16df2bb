// Handing each picture to the recording as it is made.
#include "host/recorder/recorder.h"

#include <string>

#include "host/interrupt_requests.h"
#include "host/run_stopped.h"

Recorder::Recorder(std::unique_ptr<PictureSink> sink, FrameLimit limit, ProgressBar* progress)
    : sink_(std::move(sink)), limit_(limit), progress_(progress) {}

void Recorder::retrace(const Picture& picture, Keyboard& keyboard) {
    if (interrupt_requests() > 0) {
        throw RunStopped("interrupted after " + std::to_string(pictures_recorded_) + " pictures");
    }
    limit_.at_retrace(picture, keyboard);
    sink_->add(picture);
    ++pictures_recorded_;
    if (progress_ != nullptr) {
        progress_->update(pictures_recorded_);
    }
}

void Recorder::video_mode_changed(std::uint8_t mode) {
    // Back in text mode the credit follows; it starts on a clean line.
    if (mode == video_mode_text && progress_ != nullptr) {
        progress_->clear();
    }
}

void Recorder::finish() {
    // An interrupt after the last picture still abandons the recording; the sinks' waits for
    // their encoders look for one too.
    if (interrupt_requests() > 0) {
        throw RunStopped("interrupted after the last picture, before the recording was complete");
    }
    sink_->finish();
}
