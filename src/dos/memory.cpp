// SPDX-License-Identifier: GPL-2.0-or-later
// The four memory functions the compiler may call on its own; there is no C library here.
// Built without link-time optimisation, so the calls it emits late still find them.
#include <cstddef>

// Offsets in the program's segment: all pointers are below 64 KB, so the 16-bit string
// instructions (CX, SI, DI) cover them.
extern "C" void* memset(void* to, int value, std::size_t count) {
    void* const result = to;
    asm volatile("rep stosb %%al, %%es:(%%di)" : "+D"(to), "+c"(count) : "a"(value) : "memory");
    return result;
}

extern "C" void* memcpy(void* to, const void* from, std::size_t count) {
    void* const result = to;
    asm volatile("rep movsb (%%si), %%es:(%%di)" : "+D"(to), "+S"(from), "+c"(count) : : "memory");
    return result;
}

extern "C" void* memmove(void* to, const void* from, std::size_t count) {
    if (to <= from || count == 0) {
        return memcpy(to, from, count);
    }
    // Overlapping towards higher addresses: copy from the last byte down.
    void* const result = to;
    void* last_to = static_cast<char*>(to) + count - 1;
    const void* last_from = static_cast<const char*>(from) + count - 1;
    asm volatile("std\n\trep movsb (%%si), %%es:(%%di)\n\tcld"
                 : "+D"(last_to), "+S"(last_from), "+c"(count)
                 :
                 : "memory");
    return result;
}

extern "C" int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* left = static_cast<const unsigned char*>(a);
    const auto* right = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? -1 : 1;
        }
    }
    return 0;
}
