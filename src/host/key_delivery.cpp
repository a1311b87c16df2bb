// SPDX-License-Identifier: GPL-2.0-or-later
// The one order of the keys at a retrace.
#include "host/key_delivery.h"

void deliver_keys(const Picture& picture, std::span<const std::uint8_t> typed,
                  const std::optional<FrameLimit>& limit, Keyboard& keyboard) {
    constexpr std::uint8_t escape_release = scan_code_escape + 128;
    std::optional<std::uint8_t> last_escape;
    for (const std::uint8_t scan_code : typed) {
        if (scan_code == scan_code_escape || scan_code == escape_release) {
            last_escape = scan_code;
        } else {
            keyboard.send(scan_code);
        }
    }
    if (last_escape) {
        keyboard.send(*last_escape);
    }
    if (limit && limit->presses_escape_at(picture)) {
        keyboard.send(scan_code_escape);
    }
}
