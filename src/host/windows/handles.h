// SPDX-License-Identifier: GPL-2.0-or-later
// Win32 passes handles and pointers as integers (a descriptor's handle, a window's number on
// the command line, a message's LPARAM); the casts back stand here, once.
#pragma once

#include <windows.h>

#include <cstdint>

// The system's handle of a C library descriptor.
HANDLE handle_of_descriptor(int fd);

template <typename Pointer>
Pointer pointer_from(std::uintptr_t value) {
    return reinterpret_cast<Pointer>(value);  // NOLINT(performance-no-int-to-ptr): Win32's way
}
