// SPDX-License-Identifier: GPL-2.0-or-later
// Uncompressed YUV4MPEG2 at the display's 70.086 frames a second, 4:4:4, for piping into any
// encoder: one FRAME per picture.
#pragma once

#include <memory>

#include "host/files/output_file.h"
#include "host/recorder/picture_sink.h"

// Each pixel becomes `scale` x `scale`; the header gives the pixels' 5:6 shape.
std::unique_ptr<PictureSink> make_y4m_sink(OutputFile out, unsigned scale);
