// SPDX-License-Identifier: GPL-2.0-or-later
// The page's calls as JavaScript inside the module; ASYNCIFY turns page_sleep into a return to the
// browser's event loop with the intro's stack saved, so the blocking frame loop stays as it is.
#include "host/web/page.h"

#include <emscripten.h>

#include <cstddef>

namespace {

// clang-format off
EM_JS(void, js_show_picture, (double number, const std::uint8_t* pixels, const std::uint8_t* dac,
                              const std::uint8_t* rgba), {
    Module["host"]["picture"](number, HEAPU8.subarray(pixels, pixels + 64000),
                              HEAPU8.subarray(dac, dac + 768),
                              new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000));
});
// Each byte becomes one character code, without UTF-8 decoding: 0xe9 arrives as U+00E9. The spread
// passes every byte as an argument, which suits a short message only.
EM_JS(void, js_describe, (const char* message, std::size_t length), {
    const host = Module["host"];
    if (host["message"]) host["message"](String.fromCharCode(...HEAPU8.subarray(message, message + length)));
});
// The view covers 320 x 200 x 4 = 256000 bytes of the module's heap itself, so later drawing shows
// through it without another call, for as long as the heap keeps the same buffer.
EM_JS(void, js_share_span_rgba, (const std::uint8_t* rgba), {
    const host = Module["host"];
    if (host["spanPicture"]) host["spanPicture"](new Uint8ClampedArray(HEAPU8.buffer, rgba, 256000));
});
// Each setting as UTF-8 bytes, NULs kept: its size first, then the bytes themselves.
EM_JS(int, js_address_count, (), {
    const settings = Module["host"]["address"];
    Module["addressSettings"] = settings ? settings() : [];
    return Module["addressSettings"].length;
});
// The encoded bytes wait in Module["addressPart"] for js_address_part_copy, and the next size call
// replaces them. The size counts bytes, not characters: "é" gives 2.
EM_JS(int, js_address_part_size, (int index, int part), {
    Module["addressPart"] = new TextEncoder().encode(Module["addressSettings"][index][part]);
    return Module["addressPart"].length;
});
// No length is passed, so `out` must have room for the size just returned.
EM_JS(void, js_address_part_copy, (char* out), {
    HEAPU8.set(Module["addressPart"], out);
});
EM_JS(void, js_settings_accepted, (), {
    const host = Module["host"];
    if (host["settingsAccepted"]) host["settingsAccepted"]();
});
// Called without a check, unlike the optional message, spanPicture and settingsAccepted, so every
// host must provide it.
EM_JS(int, js_take_scan_code, (), {
    return Module["host"]["takeScanCode"]();
});
EM_JS(void, js_video_mode, (int mode), {
    Module["host"]["videoMode"](mode);
});
EM_JS(int, js_holding, (), {
    return Module["host"]["holding"]() ? 1 : 0;
});
// slice copies where subarray would only view: the page may keep the text after the module frees
// its string.
EM_JS(void, js_ended, (int code, const char* console, std::size_t length), {
    Module["host"]["ended"](code, HEAPU8.slice(console, console + length));
});
// clang-format on

}  // namespace

void page_show_picture(std::uint64_t number, const std::uint8_t* pixels, const std::uint8_t* dac,
                       const std::uint8_t* rgba) {
    // As a double the number reaches JavaScript as a plain Number, exact up to 2^53.
    js_show_picture(static_cast<double>(number), pixels, dac, rgba);
}

void page_describe(const char* message, std::size_t length) {
    js_describe(message, length);
}

void page_share_span_rgba(const std::uint8_t* rgba) {
    js_share_span_rgba(rgba);
}

std::vector<std::pair<std::string, std::string>> page_address_settings() {
    const auto part = [](int index, int which) {
        std::string bytes(static_cast<std::size_t>(js_address_part_size(index, which)), '\0');
        js_address_part_copy(bytes.data());
        return bytes;
    };
    std::vector<std::pair<std::string, std::string>> settings;
    // Must come before any part is read, as it fetches the list that the part calls index.
    const int count = js_address_count();
    for (int index = 0; index < count; ++index) {
        // The two arguments may be evaluated in either order; each call finishes its own size and
        // copy, so they cannot mix.
        settings.emplace_back(part(index, 0), part(index, 1));
    }
    return settings;
}

void page_settings_accepted() {
    js_settings_accepted();
}

int page_take_scan_code() {
    return js_take_scan_code();
}

void page_video_mode(std::uint8_t mode) {
    js_video_mode(mode);
}

bool page_holding() {
    return js_holding() != 0;
}

void page_ended(int code, const char* console, std::size_t length) {
    js_ended(code, console, length);
}

void page_sleep(unsigned milliseconds) {
    // The page's key handlers get to run only when the module gives up the thread, so a loop
    // waiting for a key has to pass through here.
    emscripten_sleep(milliseconds);
}
