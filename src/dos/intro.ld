/* SPDX-License-Identifier: GPL-2.0-or-later */
/* A .COM image: one 64 KB segment, loaded at offset 100h behind the program segment prefix. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)

stack_reserve = 0x800;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*) .init_array))
        __init_array_end = .;
        *(.data .data.*)
    }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    /* What the linker makes for shared objects and position-independent code: it must stay
       empty in a program that is loaded as one flat image. */
    .got : { *(.got .got.plt .igot.plt) }
    .plt : { *(.plt .iplt) }
    .rel : { *(.rel.*) }
    /DISCARD/ : { *(.eh_frame .eh_frame_hdr .note .note.* .comment) }

    ASSERT(SIZEOF(.got) + SIZEOF(.plt) + SIZEOF(.rel) == 0, "the image needs relocating")
    ASSERT(__bss_end + stack_reserve <= 0xFFFE, "code, data, bss and the stack exceed 64 KB")
}
