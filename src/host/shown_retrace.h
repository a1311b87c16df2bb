// SPDX-License-Identifier: GPL-2.0-or-later
// The one order of a retrace for the presenters that show the intro as it runs (the window, the
// terminal, the page): the picture out, the wait for its retrace, then the keys.
#pragma once

#include <optional>

#include "host/key_delivery.h"
#include "platform/emulated/presenter.h"

// The picture goes out before the wait for its retrace, not after: the user sees it while the
// intro waits, so what they type meanwhile is sampled in the frame that picture begins, not one
// frame later, and Esc pressed over picture N ends the loop at frame N.
//   show()      hands the picture to whatever shows it
//   wait()      until the retrace's deadline, and for as long as the run is paused or held
//   take_keys() what was typed since the last retrace, as anything a span of bytes is made from
template <typename Show, typename Wait, typename TakeKeys>
void shown_retrace(const Picture& picture, Keyboard& keyboard,
                   const std::optional<FrameLimit>& limit, const Show& show, const Wait& wait,
                   const TakeKeys& take_keys) {
    show();
    wait();
    const auto& typed = take_keys();
    deliver_keys(picture, typed, limit, keyboard);
}
