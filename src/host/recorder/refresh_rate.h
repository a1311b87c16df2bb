// SPDX-License-Identifier: GPL-2.0-or-later
// The frame rate every timed recording keeps: the VGA's retrace rate as video files state it.
#pragma once

#include "platform/emulated/vga_timing.h"

inline constexpr int refresh_numerator = static_cast<int>(StreamRate::num);
inline constexpr int refresh_denominator = static_cast<int>(StreamRate::den);
