// SPDX-License-Identifier: GPL-2.0-or-later
// Video on Windows: the program carries no FFmpeg, so a video is recorded as Y4M on standard
// output for ffmpeg to encode, as the refusal says.
#include "host/program_name.h"
#include "host/recorder/record_error.h"
#include "host/recorder/video/video_sink.h"

Availability video_availability(RecordingFormat) {
    return Availability::not_built(
        "the Windows program records no video itself; let ffmpeg make it: " PROGRAM_NAME
        " --record - | ffmpeg -i - -pix_fmt yuv420p intro.mp4");
}

VideoModulePlace find_video_module() {
    return {{}, video_availability(RecordingFormat::mp4).why_not()};
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile, RecordingFormat format,
                                             std::optional<unsigned>, Look,
                                             std::optional<unsigned>) {
    throw RecordError(video_availability(format).why_not());
}
