// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures as 8-bit indexed PNG files whose palette is the DAC: the recorder's stills and
// sequences, and the window's screenshots.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/emulated/presenter.h"

// A 320 x 200 PNG with the DAC as its palette, up to the highest index the picture uses, and a
// pHYs chunk giving the pixels' 5:6 shape on a 4:3 screen; with a `square_scale` N, 320N x 240N
// with square pixels. The same picture always gives the same bytes.
std::vector<std::uint8_t> encode_png(const Picture& picture, unsigned square_scale = 0);
