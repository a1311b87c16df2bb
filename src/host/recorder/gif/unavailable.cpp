// SPDX-License-Identifier: GPL-2.0-or-later
// Stands in for GIF recording in a build without it.
#include "host/recorder/gif/gif_sink.h"
#include "host/recorder/record_error.h"

Availability gif_availability() {
    return Availability::not_built(
        "this intro was built without GIF recording (STARSCROLL_GIF=OFF)");
}

std::unique_ptr<PictureSink> make_gif_sink(OutputFile, std::uint64_t, unsigned,
                                           std::optional<unsigned>) {
    throw RecordError(gif_availability().why_not());
}
