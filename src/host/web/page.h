// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the module, as the intro's side sees it: each call goes to the `host` object
// that the page (or a test under node) hands to the module when it creates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class SpanPicture;

// A finished picture at the start of a retrace: the frame buffer, the DAC and the same picture
// as 320 x 200 RGBA, ready for a canvas. The views stay valid until the next retrace.
void page_show_picture(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac,
                       const std::uint8_t* rgba);

// The last pictures, from which the page draws the light of a refresh's span (smooth motion).
SpanPicture& page_span_picture();
// Hands the page the view of the span's RGBA, which stays where it is for the whole run.
void page_share_span_rgba(const std::uint8_t* rgba);

// The settings the page takes from its address, each a name ("frames") and its value as the
// address gave it (any bytes, NULs too), for the program's own parser.
std::vector<std::pair<std::string, std::string>> page_address_settings();
// The program took them all; the page may apply the ones it draws with.
void page_settings_accepted();

// The message the intro scrolls, for the page to name its picture by (a screen reader reads it).
void page_describe(const char* message, std::size_t length);
// The oldest scan code typed since the last call, or -1 when none is waiting.
int page_take_scan_code();

// The intro switched video modes (13h at start, 03h before the credit).
void page_video_mode(std::uint8_t mode);

// While true, the run stays at the picture it was asked to hold.
bool page_holding();

// The program ended with `code`; `console` is everything it printed through DOS.
void page_ended(int code, const char* console, std::size_t length);

// Gives the browser its turn for `milliseconds`; the intro's call stack is kept meanwhile.
void page_sleep(unsigned milliseconds);
