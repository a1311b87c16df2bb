// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for video recording in a build without it.
#include "host/recorder/record_error.h"
#include "host/recorder/video/video_sink.h"

// The format is ignored, so the two functions below can take their reason from here whatever they
// pass.
Availability video_availability(RecordingFormat) {
    return Availability::not_built(
        "this intro was built without video recording (STARSCROLL_VIDEO=OFF)");
}

VideoModulePlace find_video_module() {
    // An empty place marks failure; mp4 is arbitrary, as any format gives this reason.
    return {{}, video_availability(RecordingFormat::mp4).why_not()};
}

std::unique_ptr<PictureSink> make_video_sink(OutputFile, RecordingFormat format,
                                             std::optional<unsigned>, Look,
                                             std::optional<unsigned>) {
    // Throws on every call, so no caller gets a null sink.
    throw RecordError(video_availability(format).why_not());
}
