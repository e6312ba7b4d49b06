; VIDEO.COM 50 | 2 | 1 | B: a screen other than the usual 25 rows of mode
; 3, for the FreeDOS tests (at the start, or set by the command): 50 rows
; (mode 3 and the 8x8 font), mode 2 (BW80), mode 1 (40 columns), or mode 3
; with a block cursor (lines 0-7 as a CGA counts them, which the VGA BIOS
; scales to its cell).
; Build: nasm -f bin -o VIDEO.COM video.asm

bits 16
cpu 8086
org 0x100

        mov     si, 0x81
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, '5'
        je      .rows50
        cmp     al, '2'
        je      .mode2
        cmp     al, '1'
        je      .mode1
        and     al, 0xDF
        cmp     al, 'B'
        je      .block
        mov     dx, usage
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C01
        int     0x21
.rows50:
        mov     ax, 0x0003
        int     0x10
        mov     ax, 0x1112          ; the 8x8 font, into block 0
        xor     bl, bl
        int     0x10
        jmp     .done
.mode2:
        mov     ax, 0x0002
        int     0x10
        jmp     .done
.mode1:
        mov     ax, 0x0001
        int     0x10
        jmp     .done
.block:
        mov     ax, 0x0003
        int     0x10
        mov     ah, 0x01
        mov     cx, 0x0007
        int     0x10
.done:
        mov     ax, 0x4C00
        int     0x21

usage: db "VIDEO 50 | 2 | 1 | B", 13, 10, "$"
