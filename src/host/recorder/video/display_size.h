// SPDX-License-Identifier: GPL-2.0-or-later
// The display size in a Matroska file's video track, set after FFmpeg has written it: its WebM
// muxer can only round the stored width by the pixel shape (640 x 400 at 5:6 becomes 533 x 400,
// 1.3325), and a 4:3 picture needs a size that says 4:3 exactly.
#pragma once

#include <cstdint>
#include <span>

// Sets the DisplayWidth and DisplayHeight of the first video track in `head`, the start of the
// file (the EBML header, then the segment's elements up to its Tracks), in the bytes each
// element already has. False when they are not there or a value would not fit.
bool set_display_size(std::span<std::uint8_t> head, std::uint64_t width, std::uint64_t height);
