// SPDX-License-Identifier: GPL-2.0-or-later
// The C library's descriptors and the system's handles.
#include "host/windows/handles.h"

#include <io.h>

HANDLE handle_of_descriptor(int fd) {
    return pointer_from<HANDLE>(static_cast<std::uintptr_t>(_get_osfhandle(fd)));
}
