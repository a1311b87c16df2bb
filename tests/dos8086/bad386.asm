; SPDX-License-Identifier: GPL-2.0-or-later
; A .COM program of the instructions an 8086 lacks, in the order the test expects them refused,
; then a clean exit that must pass.
        bits 16
        cpu 386
        org 100h

        push 1234h                      ; push immediate
        pop ax
        shl ax, 4                       ; shift by an immediate count
        pusha
        popa
        imul ax, bx, 3                  ; imul by an immediate
        enter 0, 0
        leave
        movzx ax, bl                    ; 0Fh opcode
        mov eax, 1                      ; operand-size prefix
        mov ax, [fs:0]                  ; FS
        xor bx, bx
        mov al, [ebx]                   ; address-size prefix
        mov ax, 4C00h
        int 21h
