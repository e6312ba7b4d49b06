; ZERO.COM: takes every free block of memory DOS has, zeroes it and gives it
; back, as a program that clears what it allocates would: whatever code was
; left in free memory is gone afterwards. For the FreeDOS tests (a program
; that ended and left a vector leading into its freed memory hangs the PC
; here). Prints "zeroed HHHH" (paragraphs, hex).
; Build: nasm -f bin -o ZERO.COM zero.asm

%include "dos.inc"

bits 16
cpu 8086
org 0x100

CHUNK equ 0x0800                    ; paragraphs zeroed at a time (32 KiB)

        cld
        mov     sp, stackTop        ; keep only this file and its stack
        mov     ah, 0x4A
        mov     bx, stackTop + 15
        mov     cl, 4
        shr     bx, cl
        int     0x21
        xor     bp, bp              ; paragraphs zeroed
.block:
        mov     ah, 0x48            ; the largest free block ...
        mov     bx, 0xFFFF
        int     0x21
        test    bx, bx
        jz      .done
        mov     ah, 0x48            ; ... taken
        int     0x21
        jc      .done
        add     bp, bx
        mov     es, ax
.chunk:
        mov     cx, bx
        cmp     cx, CHUNK
        jbe     .fill
        mov     cx, CHUNK
.fill:
        sub     bx, cx
        mov     dx, es
        add     dx, cx
        push    cx
        shl     cx, 1               ; paragraphs to words: 8 each
        shl     cx, 1
        shl     cx, 1
        xor     di, di
        xor     ax, ax
        rep     stosw
        pop     cx
        mov     es, dx
        test    bx, bx
        jnz     .chunk
        jmp     .block              ; the blocks go back when it ends

.done:
        mov     ax, bp              ; "zeroed HHHH"
        mov     di, countText
        call    hex4
        print   message
        mov     ax, 0x4C00
        int     0x21

%include "hex.inc"

message:   db "zeroed "
countText: db "0000", 13, 10, "$"

section .bss
           resb 256
stackTop:
