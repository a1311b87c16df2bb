; SPDX-License-Identifier: GPL-2.0-or-later
; KEYCHECK.COM: errorlevel 1 when a key waits in the BIOS keyboard buffer, which the DOS prompt
; would take as typed; 0 when the buffer is empty.
        bits 16
        cpu 8086
        org 100h

        mov ah, 01h
        int 16h
        mov ax, 4C00h
        jz .empty
        inc ax
.empty:
        int 21h
