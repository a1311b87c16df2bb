; SPDX-License-Identifier: GPL-2.0-or-later
; PROBE.COM: the intro with a watched retrace and keyboard. Its command tail is "N [P ...]": Esc
; reads as pressed from frame N's key sample on, and at the start of each retrace P (1 for the
; first) the frame buffer and all 768 DAC components are written to FPPPPP.BIN. TICKS.TXT gets
; N and the BIOS ticks from retrace 1 to retrace N. Every procedure here keeps all registers.

EXIT_BAD_COMMAND_TAIL equ 2
EXIT_FILE_ERROR equ 3

; The command tail: its length at 80h, its characters from 81h, numbers apart by blanks.
read_command_tail:
        mov si, 81h
        mov cl, [80h]
        xor ch, ch
        inc cx                          ; and one blank more after the last character
        xor bx, bx                      ; numbers so far
        xor ax, ax                      ; the number being read
        xor di, di                      ; 1 while inside a number
.character:
        mov dl, ' '
        cmp cx, 1
        je .have
        mov dl, [si]
.have:
        inc si
        cmp dl, '0'
        jb .blank
        cmp dl, '9'
        ja .bad
        push dx
        mul word [ten]
        pop dx
        sub dl, '0'
        add al, dl
        adc ah, 0
        mov di, 1
        jmp .on
.blank:
        cmp dl, ' '
        je .end_of_number
        cmp dl, 9
        je .end_of_number
        cmp dl, 13
        jne .bad
.end_of_number:
        test di, di
        jz .reset
        test bx, bx
        jnz .picture
        mov [loop_frames], ax
        jmp .counted
.picture:
        mov dx, [picture_count]
        cmp dx, MOST_PICTURES
        jae .bad
        mov di, dx
        shl di, 1
        mov [pictures + di], ax
        inc word [picture_count]
.counted:
        inc bx
.reset:
        xor ax, ax
        xor di, di
.on:
        loop .character
        cmp word [loop_frames], 0
        je .bad
        ret
.bad:
        mov al, EXIT_BAD_COMMAND_TAIL
        jmp terminate

ten     dw 10

; DX:AX = the BIOS tick counter at 0040h:006Ch, counting 18.2 times a second.
bios_ticks:
        push ds
        mov ax, 40h
        mov ds, ax
        mov ax, [6Ch]
        mov dx, [6Eh]
        pop ds
        ret

probe_retrace:
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        inc word [retraces]
        cmp word [retraces], 1
        jne .chosen
        call bios_ticks
        mov [first_tick], ax
.chosen:
        mov cx, [picture_count]
        mov si, pictures
        jcxz .done
.look:
        mov ax, [si]
        cmp ax, [retraces]
        jne .not_this
        call dump_picture
.not_this:
        add si, 2
        loop .look
.done:
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; AL = the port's byte; from the chosen sample on it reads Esc.
probe_sample:
        inc word [samples]
        push ax
        mov ax, [samples]
        cmp ax, [loop_frames]
        pop ax
        jb .as_read
        jne .escape
        call write_ticks
.escape:
        mov al, SCAN_CODE_ESCAPE
.as_read:
        ret

; AX = value; writes its decimal digits ending before DI, at least CX of them. DI = the first.
put_decimal:
        push bx
        push dx
        mov bx, 10
.digit:
        xor dx, dx
        div bx
        add dl, '0'
        dec di
        mov [di], dl
        dec cx
        test ax, ax
        jnz .digit
        cmp cx, 0
        jg .digit
        pop dx
        pop bx
        ret

; DX = name; BX = the new file's handle.
create_file:
        push ax
        push cx
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc file_error
        mov bx, ax
        pop cx
        pop ax
        ret

; BX = handle, CX = count, DS:DX = data.
write_or_fail:
        push ax
        mov ah, 40h
        int 21h
        jc file_error
        cmp ax, cx
        jne file_error
        pop ax
        ret

file_error:
        mov al, EXIT_FILE_ERROR
        jmp terminate

close_file:
        mov ah, 3Eh
        int 21h
        ret

; AX = picture number: FPPPPP.BIN, the frame buffer then the DAC.
dump_picture:
        push bp
        mov di, picture_name + 6
        mov cx, 5
        call put_decimal
        xor al, al
        mov cx, DAC_COMPONENTS
        mov di, probe_dac
        call read_dac
        mov dx, picture_name
        call create_file
        push ds
        push es
        pop ds                          ; DOS writes from DS:DX: the frame buffer at A000h:0
        xor dx, dx
        mov cx, SCREEN_WIDTH * SCREEN_HEIGHT
        call write_or_fail
        pop ds
        mov dx, probe_dac
        mov cx, DAC_COMPONENTS
        call write_or_fail
        call close_file
        pop bp
        ret

picture_name db "F00000.BIN", 0
ticks_name db "TICKS.TXT", 0

; TICKS.TXT: "N T", the loop's frames and the ticks since retrace 1.
write_ticks:
        push ax
        push bx
        push cx
        push dx
        push di
        call bios_ticks
        sub ax, [first_tick]
        mov di, probe_text_end
        mov cx, 1
        call put_decimal
        dec di
        mov byte [di], ' '
        mov ax, [loop_frames]
        mov cx, 1
        call put_decimal
        mov dx, ticks_name
        call create_file
        mov dx, di
        mov cx, probe_text_end
        sub cx, di
        call write_or_fail
        call close_file
        pop di
        pop dx
        pop cx
        pop bx
        pop ax
        ret
