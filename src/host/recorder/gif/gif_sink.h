// SPDX-License-Identifier: GPL-2.0-or-later
// Animated GIF recordings through giflib: palette-indexed like the display, so lossless.
#pragma once

#include <cstdint>
#include <memory>

#include "host/availability.h"
#include "host/files/output_file.h"
#include "host/recorder/picture_sink.h"

// Not built when this build was made without GIF support.
Availability gif_availability();

// A looping GIF of a recording of `total_pictures`: every second picture becomes a frame,
// timed so that playback keeps the display's 70.086 Hz pace. A `square_scale` N makes it
// 320N x 240N with square pixels (square_pixels.h).
std::unique_ptr<PictureSink> make_gif_sink(OutputFile out, std::uint64_t total_pictures,
                                           unsigned square_scale = 0);
