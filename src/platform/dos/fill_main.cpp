// FILL.COM: fills all free conventional memory with a non-zero pattern and ends, so a program
// run after it finds no helpful zeros behind its image (DOSBox hands out zeroed memory).
#include "platform/dos/dos.h"
#include "platform/platform.h"

// The end of the image, named by the linker script.
extern "C" char __bss_end[];  // NOLINT(bugprone-reserved-identifier)

namespace {

constexpr std::uint8_t pattern = 0xA5;

// Fills `count` bytes (at most 65535) of segment `segment` from `offset` on.
void fill(std::uint16_t segment, std::uint16_t offset, std::uint16_t count) {
    std::uint32_t di = offset;
    std::uint32_t cx = count;
    asm volatile(
        "pushw %%es\n\tmovw %w2, %%es\n\t"
        "rep stosb %%al, %%es:(%%di)\n\t"
        "popw %%es"
        : "+D"(di), "+c"(cx)
        : "r"(static_cast<std::uint32_t>(segment)), "a"(pattern)
        : "memory");
}

std::uint16_t own_segment() {
    std::uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

}  // namespace

extern "C" [[noreturn, gnu::used, gnu::externally_visible]] void program_main() {
    // This segment from the end of the image to just below the stack, then every paragraph up
    // to the end of the block DOS gave the program, whose segment the PSP holds at offset 2.
    const auto image_end = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(__bss_end));
    fill(own_segment(), image_end, static_cast<std::uint16_t>(0xFF00 - image_end));
    const std::uint16_t top = static_cast<std::uint16_t>(segment_byte(2) | (segment_byte(3) << 8));
    for (std::uint32_t segment = own_segment() + 0x1000u; segment < top; segment += 0x800) {
        const std::uint32_t paragraphs = top - segment < 0x800 ? top - segment : 0x800;
        fill(static_cast<std::uint16_t>(segment), 0, static_cast<std::uint16_t>(paragraphs * 16));
    }
    terminate(0);
}
