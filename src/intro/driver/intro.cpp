// SPDX-License-Identifier: GPL-2.0-or-later
// The order of everything: start-up, one pass of the loop per frame, and the exit.
#include "intro/driver/intro.h"

#include "intro/palette/palette.h"
#include "intro/scroller/scroller.h"
#include "intro/starfield/starfield.h"
#include "platform/platform.h"

void run_intro() {
    mask_interrupts();
    set_video_mode(video_mode_graphics);
    load_start_palette();
    save_palette();  // unmasks interrupts: the loop runs with the keyboard served

    // The band moves during the previous picture, the stars at the start of the blanking
    // interval, and the key is read last, once everything of the frame is drawn.
    do {
        scroll_step();
        wait_vertical_retrace();
        spawn_stars();
        draw_stars();
    } while (read_scan_code() != scan_code_escape);  // 129, Esc released, goes on

    fade_out();
    set_video_mode(video_mode_text);
    print_dollar_string(exit_credit);  // after the mode switch, so it stands on the text screen
    terminate(0);
}

void reset_intro() {
    starfield = {};
    scroller = {};
    dac_image = {};
}
