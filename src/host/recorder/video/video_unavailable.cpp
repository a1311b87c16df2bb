// The stand-in when video support is switched off at build time.
#include <stdexcept>

#include "host/recorder/video/video_sink.h"

std::string video_problem(RecordingFormat) {
    return "this intro was built without video recording (INTRO_VIDEO=OFF)";
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile, RecordingFormat, std::optional<unsigned>) {
    throw std::logic_error("video recording is not built");
}
