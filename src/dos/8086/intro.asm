; SPDX-License-Identifier: GPL-2.0-or-later
; INTRO.COM: the intro for every PC from the 8086 on with a VGA or MCGA. Stars out of the depth,
; the message band across the middle, Esc fades out to the credit. The tables come from the
; C++ headers through tables.inc; assembled with -DPROBE it is PROBE.COM for the tests.
;
; Registers between the procedures: DS = SS = the program's segment, ES = video memory (A000h)
; from the first mode switch on, the direction flag clear. Nothing else is kept across a call.

        bits 16
        cpu 8086
        org 100h

        section .data
%include "tables.inc"               ; the constants and tables of the C++ intro

; Where the band's move begins and how far it runs, and where the two new columns go: one row
; down at the left edge, so the move carries them up to the right edge.
BAND_OFFSET     equ BAND_FIRST_ROW * SCREEN_WIDTH
BAND_BYTES      equ BAND_ROWS * SCREEN_WIDTH
SLICE_OFFSET    equ (BAND_FIRST_ROW + 1) * SCREEN_WIDTH

; The code below relies on these: the two new columns moved as one word, a row's offset as
; row x 256 + row x 64, and the DAC's data port reached as the port after its write index.
%if SCROLL_STEP_PIXELS != 2
%error "scroll_step feeds the band one word of two columns a frame"
%endif
%if SCREEN_WIDTH != 320
%error "draw_stars computes row x 320 by shifts"
%endif
%if PORT_DAC_DATA != PORT_DAC_WRITE_INDEX + 1
%error "write_dac reaches the data port as the write index + 1"
%endif

; StarRecord: one star slot, fields in this order.
STAR_X          equ 0               ; table value x 8, signed
STAR_Y          equ 2
STAR_DEPTH      equ 4               ; 0: a free slot
STAR_OFFSET     equ 6               ; the pixel this slot drew last
STAR_BIAS       equ 8               ; added to the depth's high byte for the shade
STAR_SIZE       equ 9

; The scroller: next message character, the cell being fed in, which column pair comes next.
message_position dw 0
glyph_cell      dw 0
column_pair     dw 0

; The starfield's counters.
active_count    dw 0
x_index         dw FIRST_X_INDEX
y_index         dw FIRST_Y_INDEX
speed           dw STAR_SPEED

        section .bss
bss_start:
stars           resb STAR_SLOTS * STAR_SIZE
stars_end:
dac_image       resb DAC_COMPONENTS  ; the palette saved at start, darkened by the fade
%ifdef PROBE
%include "probe_state.inc"
%endif
bss_end:

        section .text
; DOS leaves the direction flag and the memory behind the image as they were; both are set
; before anything else runs.
start:
        cld
        mov di, bss_start
        mov cx, bss_end - bss_start
        xor al, al
        rep stosb                       ; ES is the program's segment as DOS starts it
%ifdef PROBE
        call read_command_tail
%endif
        call require_vga

run_intro:
        call mask_interrupts
        mov al, VIDEO_MODE_GRAPHICS
        call set_video_mode
        call load_start_palette
        call save_palette               ; unmasks: the loop runs with the keyboard served
.frame:
        ; The band moves during the previous picture, the stars at the start of the blanking
        ; interval, and the key is read last, once everything of the frame is drawn.
        call scroll_step
        call wait_vertical_retrace
        call spawn_stars
        call draw_stars
        call read_scan_code
        cmp al, SCAN_CODE_ESCAPE        ; 129, Esc released, goes on
        jne .frame

        call fade_out
        mov al, VIDEO_MODE_TEXT
        call set_video_mode
        mov dx, exit_credit             ; after the mode switch, so it stands on the text screen
        call print_dollar_string
        xor al, al
        call terminate

; The video BIOS names the display (platform/display_check.h): on anything but a VGA or an
; MCGA the program says so in one line and ends with exit code 1 before it touches the display,
; so the adapter's own text mode, and a usable prompt, stay as they were.
require_vga:
        mov ax, BIOS_READ_DISPLAY_COMBINATION
        push bp
        int 10h
        pop bp
        cmp al, DISPLAY_COMBINATION_KNOWN
        jne .none
        cmp bl, DISPLAY_VGA_MONOCHROME
        je .shown
        cmp bl, DISPLAY_VGA_COLOUR
        je .shown
        cmp bl, DISPLAY_MCGA_MONOCHROME
        je .shown
        cmp bl, DISPLAY_MCGA_COLOUR
        je .shown
.none:
        mov dx, vga_needed_message
        call print_dollar_string
        mov al, EXIT_CODE_NO_VGA
        call terminate
.shown:
        ret

; ---- The band ---------------------------------------------------------------------------

; Two new glyph columns into the band's left edge one row down, then the whole band two pixels
; left as one run of bytes, which carries them to columns 318..319 of the row above.
scroll_step:
        cmp word [column_pair], 0
        jne .slice
        mov si, [message_position]      ; a new character begins
        mov al, [scroll_message + si]
        inc si
        test al, al
        jnz .fetched
        xor si, si                      ; no empty frame at the wrap: the first character now
        mov al, [scroll_message + si]
        inc si
.fetched:
        mov [message_position], si
        xor bx, bx
.search:                                ; bounded: every message character has a glyph
        cmp al, [glyph_alphabet + bx]
        je .found
        inc bx
        jmp .search
.found:
        mov [glyph_cell], bx
.slice:
        mov si, [glyph_cell]            ; sheet column 8 x cell + 2 x pair
        shl si, 1
        shl si, 1
        shl si, 1
        mov ax, [column_pair]
        shl ax, 1
        add si, ax
        add si, font_bitmap
        mov di, SLICE_OFFSET
        mov cx, GLYPH_HEIGHT
.row:
        lodsw                           ; sheet columns c and c + 1 of this glyph row
        stosw                           ; through ES: video memory
        add si, FONT_SHEET_WIDTH - SCROLL_STEP_PIXELS
        add di, SCREEN_WIDTH - SCROLL_STEP_PIXELS
        loop .row

        ; Before the 386 an interrupt in the middle of a rep loses a segment override, so the
        ; move runs with DS = ES = video memory and none. Words two bytes apart, lowest first,
        ; give what the byte-by-byte move gives.
        push ds
        push es
        pop ds
        mov si, BAND_OFFSET + SCROLL_STEP_PIXELS
        mov di, BAND_OFFSET
        mov cx, BAND_BYTES / 2
        rep movsw
        pop ds

        mov ax, [column_pair]
        inc ax
        cmp ax, GLYPH_WIDTH / SCROLL_STEP_PIXELS
        jb .same_character
        xor ax, ax
.same_character:
        mov [column_pair], ax
        ret

; ---- The stars --------------------------------------------------------------------------

; Fills free slots lowest first from the star table until all are in use, the slots run out
; or the y index wraps. The count and both indexes (as byte offsets into the table) stay in
; registers for the call: CX = active_count, BX = 2 x x_index, DI = 2 x y_index.
spawn_stars:
        mov cx, [active_count]
        mov bx, [x_index]
        shl bx, 1
        mov di, [y_index]
        shl di, 1
        mov si, stars                   ; the slot search starts at slot 0
.more:
        cmp cx, STAR_SLOTS
        jae .done
.search:                                ; SI is a slot: slot 0, or the one just filled
        cmp word [si + STAR_DEPTH], 0
        je .fill
        add si, STAR_SIZE
        cmp si, stars_end
        jb .search
        jmp .done
.fill:
        mov ax, [position_table + bx]
        shl ax, 1
        shl ax, 1
        shl ax, 1
        mov [si + STAR_X], ax
        mov ax, [position_table + di]
        shl ax, 1
        shl ax, 1
        shl ax, 1
        mov [si + STAR_Y], ax
        mov word [si + STAR_DEPTH], SPAWN_DEPTH
        mov byte [si + STAR_BIAS], 0    ; the offset keeps the previous star's pixel, to erase
        inc cx
        add bx, 2
        cmp bx, 2 * POSITION_TABLE_SIZE
        jae .x_wraps
.x_kept:
        add di, 2
        cmp di, 2 * POSITION_TABLE_SIZE
        jb .more                        ; on from the slot just filled
        xor di, di                      ; the y index wrapping ends this frame's spawning
.done:
        mov [active_count], cx
        shr bx, 1
        mov [x_index], bx
        shr di, 1
        mov [y_index], di
        ret
.x_wraps:
        xor bx, bx
        jmp .x_kept

; Every live slot: erase its last pixel, project, retire or draw, and come nearer.
draw_stars:
        mov bp, [speed]                 ; for the whole pass: nothing changes it
        mov si, stars
.slot:
        mov bx, [si + STAR_DEPTH]
        test bx, bx
        jz .next
        mov di, [si + STAR_OFFSET]      ; a slot erases only the pixel it drew itself
        mov byte [es:di], 0

        ; Column: (x x 256) / depth + the centre. cwd and the byte moves form the 32-bit product in
        ; DX:AX, idiv truncates towards 0, and the 16-bit sum wraps.
        mov ax, [si + STAR_X]
        cwd
        mov dl, ah
        mov ah, al
        xor al, al
        idiv bx
        add ax, CENTRE_COLUMN
        cmp ax, SCREEN_WIDTH            ; unsigned: a negative column counts as too large
        jae .retire
        mov cx, ax

        mov ax, [si + STAR_Y]
        cwd
        mov dl, ah
        mov ah, al
        xor al, al
        idiv bx
        add ax, CENTRE_ROW
        cmp ax, SCREEN_HEIGHT
        jae .retire
        mov dx, ax                      ; the band's rows and its spare row as one unsigned test
        sub dx, BAND_FIRST_ROW
        cmp dx, BAND_SPARE_ROW - BAND_FIRST_ROW + 1
        jb .retire
        mov ah, al                      ; row < the height: row x 256 ...
        xor al, al
        mov di, ax
        shr ax, 1
        shr ax, 1
        add di, ax                      ; ... + row x 64
        add di, cx
        mov [si + STAR_OFFSET], di

        mov ax, bx
        add ah, [si + STAR_BIAS]        ; the shade h, wrapping at 256
        mov cl, ah
        add cl, FIRST_STAR_COLOUR
        mov [es:di], cl
        sub ax, bp                      ; h x 256 + the depth's low byte - speed
        mov [si + STAR_DEPTH], ax
.next:
        add si, STAR_SIZE
        cmp si, stars_end
        jb .slot
        ret
.retire:
        mov word [si + STAR_DEPTH], 0   ; its pixel was erased already
        dec word [active_count]
        jmp .next

; ---- The palette ------------------------------------------------------------------------

load_start_palette:
        xor bx, bx
        mov cx, START_PALETTE_ENTRIES
        mov dx, start_palette
        call set_dac_block
        ret

; Nothing may move the DAC's index between setting it and the last read.
save_palette:
        call mask_interrupts
        xor al, al
        mov cx, DAC_COMPONENTS
        mov di, dac_image
        call read_dac
        mov si, dac_image
        mov cx, DAC_COMPONENTS
.six_bits:
        and byte [si], 63
        inc si
        loop .six_bits
        call unmask_interrupts
        ret

; 64 steps, each dimming every component by one level before the retrace and writing them all
; after it, so the first faded picture is already one level darker.
fade_out:
        call mask_interrupts
        mov bx, FADE_STEPS
.step:
        push bx
        mov si, dac_image
        mov cx, DAC_COMPONENTS
.dim:
        mov al, [si]
        sub al, 1                       ; 0 borrows, and the carry brings it back to 0
        adc al, 0
        mov [si], al
        inc si
        loop .dim
        call wait_vertical_retrace
        xor al, al
        mov cx, DAC_COMPONENTS
        mov si, dac_image
        call write_dac
        pop bx
        dec bx
        jnz .step
        call unmask_interrupts
        ret

; ---- The PC -----------------------------------------------------------------------------

; AL = mode. Mode 13h clears video memory and loads the mode's default colours.
set_video_mode:
        push bp                         ; some video BIOSes do not keep BP across a mode switch
        xor ah, ah
        int 10h
        pop bp
        mov ax, VIDEO_SEGMENT
        mov es, ax
        ret

; BX = first entry, CX = count, DX = table of R, G, B in the program's segment.
set_dac_block:
        push bp
        push es
        push ds
        pop es
        mov ax, 1012h
        int 10h
        pop es
        pop bp
        ret

; AL = first entry, CX = components, DI = where they go in the program's segment.
read_dac:
        mov dx, PORT_DAC_READ_INDEX
        out dx, al
        mov dx, PORT_DAC_DATA
.next:
        in al, dx
        mov [di], al
        inc di
        loop .next
        ret

; AL = first entry, CX = components, SI = where they come from in the program's segment.
write_dac:
        mov dx, PORT_DAC_WRITE_INDEX
        out dx, al
        inc dx                          ; the data port
.next:
        lodsb
        out dx, al
        loop .next
        ret

; While a retrace is on, then until the next one begins.
wait_vertical_retrace:
        mov dx, PORT_INPUT_STATUS
.in_retrace:
        in al, dx
        test al, STATUS_VERTICAL_RETRACE
        jnz .in_retrace
.in_picture:
        in al, dx
        test al, STATUS_VERTICAL_RETRACE
        jz .in_picture
%ifdef PROBE
        call probe_retrace
%endif
        ret

; AL = the byte the keyboard sent last.
read_scan_code:
        in al, PORT_KEYBOARD_DATA
%ifdef PROBE
        call probe_sample
%endif
        ret

; DX = text ending in '$'.
print_dollar_string:
        mov ah, 09h
        int 21h
        ret

; AL = exit code. The BIOS has kept every key the viewer typed, the Esc that ended the intro
; among them; they are taken out first, so the DOS prompt that follows starts clean.
terminate:
        push ax
.take_key:
        mov ah, 01h
        int 16h
        jz .no_key
        xor ah, ah
        int 16h
        jmp .take_key
.no_key:
        pop ax
        mov ah, 4Ch
        int 21h

mask_interrupts:
        cli
        ret

unmask_interrupts:
        sti
        ret

%ifdef PROBE
%include "probe.asm"
%endif
