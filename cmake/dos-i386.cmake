# SPDX-License-Identifier: GPL-2.0-or-later
# The DOS programs: Debian's g++ in its 16-bit mode, real-mode code for a 386, no C or C++
# library, our own start-up code, memory functions and linker script (src/dos/), and our
# <cstdint> and <cstddef> (src/platform/dos/include).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(STARSCROLL_PLATFORM dos)
set(CMAKE_CXX_COMPILER g++)
# Nothing can be linked before the start-up code exists, so the compiler checks stop at objects.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Without -march=i386 the compiler emits cmov; the same flags reach the link-time code generation,
# as every object but the memory functions is compiled for it.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pie \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
-mpreferred-stack-boundary=2 -ffunction-sections -fdata-sections -flto")
# The compiler's own <stdint.h> and <stddef.h>, and ours for the two C++ headers the intro uses.
get_filename_component(intro_dos_headers "${CMAKE_CURRENT_LIST_DIR}/../src/platform/dos/include"
                       ABSOLUTE)
string(APPEND CMAKE_CXX_FLAGS_INIT " -nostdinc++ -isystem ${intro_dos_headers}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments -Wl,--orphan-handling=error")
