// SPDX-License-Identifier: GPL-2.0-or-later
// Whether the PC can show the intro at all, as its video BIOS tells: INT 10h AX = 1A00h (read the
// display combination code). A VGA or MCGA BIOS answers AL = 1Ah with the active display's code
// in BL; the BIOSes of the adapters before them (EGA, CGA, MDA, Hercules) do not know the call
// and leave AL as it was. Only the VGA and the MCGA have mode 13h and the DAC the intro draws
// with. The DOS programs ask before anything else, so on any other adapter its own text mode,
// and with it a usable prompt, stays as it was.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t bios_read_display_combination = 0x1A00;
inline constexpr std::uint8_t display_combination_known = 0x1A;

// The active display codes with an analog display behind a DAC: a VGA with a monochrome or a
// colour display, and an MCGA with either.
inline constexpr std::uint8_t display_vga_monochrome = 0x07;
inline constexpr std::uint8_t display_vga_colour = 0x08;
inline constexpr std::uint8_t display_mcga_monochrome = 0x0B;
inline constexpr std::uint8_t display_mcga_colour = 0x0C;

// `al` and `bl` as INT 10h AX = 1A00h returned them.
constexpr bool display_shows_the_intro(std::uint8_t al, std::uint8_t bl) {
    return al == display_combination_known &&
           (bl == display_vga_monochrome || bl == display_vga_colour ||
            bl == display_mcga_monochrome || bl == display_mcga_colour);
}

// The one line written on any other display, through INT 21h AH = 09h, and the exit code.
inline constexpr char vga_needed_message[] = "This intro needs a VGA or MCGA display.\r\n$";
inline constexpr std::uint8_t exit_code_no_vga = 1;
