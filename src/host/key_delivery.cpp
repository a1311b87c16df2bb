// The one order of the keys at a retrace.
#include "host/key_delivery.h"

#include <algorithm>
#include <utility>

std::vector<std::uint8_t> delivery_order(std::vector<std::uint8_t> typed) {
    constexpr std::uint8_t escape_release = scan_code_escape + 128;
    const auto is_escape = [](std::uint8_t code) {
        return code == scan_code_escape || code == escape_release;
    };
    const auto last = std::find_if(typed.rbegin(), typed.rend(), is_escape);
    if (last == typed.rend()) {
        return typed;
    }
    const std::uint8_t escape = *last;
    std::erase_if(typed, is_escape);
    typed.push_back(escape);
    return typed;
}

void deliver_keys(const Picture& picture, std::vector<std::uint8_t> typed,
                  const std::optional<FrameLimit>& limit, Keyboard& keyboard) {
    for (const std::uint8_t scan_code : delivery_order(std::move(typed))) {
        keyboard.send(scan_code);
    }
    if (limit && limit->presses_escape_at(picture)) {
        keyboard.send(scan_code_escape);
    }
}
