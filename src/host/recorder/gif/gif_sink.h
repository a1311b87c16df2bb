// SPDX-License-Identifier: GPL-2.0-or-later
// Animated GIF recordings through giflib: palette-indexed like the display, so lossless.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "host/availability.h"
#include "host/files/output_file.h"
#include "host/recorder/picture_sink.h"

// Not built when this build was made without GIF support.
Availability gif_availability();

// A looping GIF of a recording of `total_pictures`: every second picture becomes a frame,
// timed so that playback keeps the display's 70.086 Hz pace. A `square_scale` N makes it
// 320N x 240N with square pixels (square_pixels.h). With `fps` (at most 50, the delays being
// hundredths of a second), it takes frames at that rate from the rate stage (frame_rate.h)
// instead, each a frame of the GIF, its colours in a palette of its own.
std::unique_ptr<PictureSink> make_gif_sink(OutputFile out, std::uint64_t total_pictures,
                                           unsigned square_scale = 0,
                                           std::optional<unsigned> fps = std::nullopt);
