; SPDX-License-Identifier: GPL-2.0-or-later
; FILL.COM: fills all free conventional memory with a non-zero pattern and ends, so a program
; run after it finds no helpful zeros behind its image (DOSBox hands out zeroed memory).
        bits 16
        cpu 8086
        org 100h

PATTERN equ 0A5h
STACK_ROOM equ 0FF00h

        cld
        mov al, PATTERN
        mov di, image_end               ; this segment up to just below the stack
        mov cx, STACK_ROOM - image_end
        rep stosb
        mov bx, [2]                     ; the PSP: the segment after the block DOS gave us
        mov dx, cs
        add dx, 1000h
.segment:                               ; then every paragraph above, 32 KB at a time
        cmp dx, bx
        jae .done
        mov cx, bx
        sub cx, dx
        cmp cx, 800h
        jbe .count
        mov cx, 800h
.count:
        mov es, dx
        add dx, cx
        shl cx, 1
        shl cx, 1
        shl cx, 1
        shl cx, 1
        xor di, di
        rep stosb
        jmp .segment
.done:
        mov ax, 4C00h
        int 21h
image_end:
