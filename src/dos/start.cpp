// SPDX-License-Identifier: GPL-2.0-or-later
// The first bytes of a .COM program: the state the compiled C++ expects, then program_main.
// DOS loads the program at offset 100h with CS = DS = ES = SS and SP near the top of the
// segment, but guarantees nothing else: the direction flag, the top half of ESP and the memory
// behind the loaded image may hold anything, so each is set here before any C++ runs.
#include "dos/start.h"

extern "C" [[noreturn, gnu::naked, gnu::used, gnu::section(".text.start")]] void start() {
    asm(R"(
        cld
        movzwl %sp, %esp
        andl $0xfffc, %esp
        movw $__bss_start, %di
        movw $__bss_end, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb %al, %es:(%di)
        movl $__init_array_start, %ebx
    1:  cmpl $__init_array_end, %ebx
        je 2f
        calll *(%ebx)
        addl $4, %ebx
        jmp 1b
    2:  calll program_main
    )");
}
