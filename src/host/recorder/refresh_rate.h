// The display's refresh rate, which every timed recording keeps: 70.086 Hz as an exact fraction.
#pragma once

inline constexpr int refresh_numerator = 35043;
inline constexpr int refresh_denominator = 500;
