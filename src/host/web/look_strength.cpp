// SPDX-License-Identifier: GPL-2.0-or-later
// The one question the page asks the module itself: how much of the CRT look a picture of its
// size shows, from the look's own model, whenever the page's canvas changes size.
#include <emscripten.h>

#include "host/look/crt_model.h"

extern "C" EMSCRIPTEN_KEEPALIVE double crt_look_strength(int target_height) {
    return crt::look_strength(target_height);
}
