// SPDX-License-Identifier: GPL-2.0-or-later
// The recorder's PNG pictures of one run of the built program, `reference_loop_frames` frames and
// the fade, made once for every test by the CTest fixture `reference_recording`: what the other
// formats and presenters must show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "support/png_reader.h"

namespace test_support {

inline constexpr int reference_loop_frames = STARSCROLL_REFERENCE_FRAMES;

// The folder, holding f00001.png onwards and what the program printed in `stdout`.
const std::filesystem::path& reference_folder();
// Picture `number` (from 1).
std::filesystem::path reference_file(std::uint64_t number);
std::optional<DecodedPng> reference_picture(std::uint64_t number);

}  // namespace test_support
