// SPDX-License-Identifier: GPL-2.0-or-later
// The window's sharp taps: nearest neighbour to a whole multiple, then linear down.
#include "host/drawing/sharp.h"

#include <algorithm>
#include <cmath>

std::vector<SharpTap> sharp_taps(int pixels, int prescale, int target) {
    std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(target, 0)));
    const int enlarged = pixels * prescale;
    for (int i = 0; i < target; ++i) {
        // The centre of window pixel i in the enlarged picture, as a linear filter samples it.
        const double at = std::clamp((i + 0.5) * enlarged / target - 0.5, 0.0, enlarged - 1.0);
        const int left = static_cast<int>(at);
        const int right = std::min(left + 1, enlarged - 1);
        const auto weight = static_cast<int>(std::lround((at - left) * 256));
        SharpTap& tap = taps[static_cast<std::size_t>(i)];
        tap.first = static_cast<std::uint16_t>(left / prescale);
        tap.second = static_cast<std::uint16_t>(right / prescale);
        if (tap.first == tap.second || weight == 0) {
            tap.second = tap.first;
        } else if (weight == 256) {
            tap.first = tap.second;
        } else {
            tap.weight = static_cast<std::uint16_t>(weight);
        }
    }
    return taps;
}
