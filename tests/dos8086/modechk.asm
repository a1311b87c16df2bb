; SPDX-License-Identifier: GPL-2.0-or-later
; MODECHK.COM: writes the display's current video mode (INT 10h AH = 0Fh) as two hexadecimal
; digits and CR LF to standard output, so a test sees whether a program left the mode alone.
        bits 16
        cpu 8086
        org 100h

        mov ah, 0Fh
        int 10h                         ; AL = the mode
        mov bl, al
        mov cl, 4
        shr al, cl
        call digit
        mov [text], al
        mov al, bl
        and al, 0Fh
        call digit
        mov [text + 1], al
        mov dx, text
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

; AL = 0..15 becomes its hexadecimal digit.
digit:
        add al, '0'
        cmp al, '9'
        jbe .done
        add al, 'A' - '9' - 1
.done:
        ret

text    db '00', 13, 10, '$'
