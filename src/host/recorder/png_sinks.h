// SPDX-License-Identifier: GPL-2.0-or-later
// PNG recordings: every picture as its own numbered file, or one still.
#pragma once

#include <cstdint>
#include <memory>

#include "host/files/output_file.h"
#include "host/options.h"
#include "host/recorder/file_pattern.h"
#include "host/recorder/picture_sink.h"

// Picture k goes to pattern.format(k), encoded and written on `workers` threads; each file is
// whole or absent, and the bytes do not depend on how many threads made them. A `square_scale`
// N makes them 320N x 240N with square pixels (encode_png). The files go into `folder`, the
// pattern's folder opened already, or opened here when none is given. With Look::crt each
// picture is drawn with the CRT look at 320N x 240N (`square_scale` N, which must not be 0) and
// written in truecolour.
std::unique_ptr<PictureSink> make_png_sequence_sink(FilePattern pattern, unsigned workers,
                                                    unsigned square_scale = 0,
                                                    Temporary temporary = Temporary::unnamed,
                                                    std::shared_ptr<TargetFolder> folder = {},
                                                    Look look = Look::sharp);

// The picture numbered `number` (the last frame of the loop) as one file.
std::unique_ptr<PictureSink> make_png_still_sink(std::string path, std::uint64_t number,
                                                 unsigned square_scale = 0,
                                                 Temporary temporary = Temporary::unnamed,
                                                 std::shared_ptr<TargetFolder> folder = {},
                                                 Look look = Look::sharp);
