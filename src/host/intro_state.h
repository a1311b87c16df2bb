// The intro's state lives as long as the program; tests and benchmarks that run it more than once
// in one process start each run afresh from here.
#pragma once

#include "palette/palette.h"
#include "scroller/scroller.h"
#include "starfield/starfield.h"

inline void reset_intro_state() {
    starfield = {};
    scroller = {};
    dac_image = {};
}
