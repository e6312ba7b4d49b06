; EAT.COM HHHH: stays resident with all the memory DOS gave it but HHHH
; paragraphs (hex), so that the next program finds that much free, for the
; FreeDOS tests' start with too little memory.
; Build: nasm -f bin -o EAT.COM eat.asm

bits 16
cpu 8086
org 0x100

        cld
        mov     si, 0x81            ; the tail: blanks, then hex digits
        xor     bx, bx
.skip:
        lodsb
        cmp     al, ' '
        je      .skip
.digit:
        cmp     al, '0'
        jb      .parsed
        cmp     al, '9'
        jbe     .decimal
        and     al, 0xDF
        cmp     al, 'A'
        jb      .parsed
        cmp     al, 'F'
        ja      .parsed
        sub     al, 'A' - 10
        jmp     .add
.decimal:
        sub     al, '0'
.add:
        mov     cl, 4
        shl     bx, cl
        or      bl, al
        lodsb
        jmp     .digit
.parsed:
        mov     ax, [0x02]          ; paragraphs in this block: its end - CS
        mov     cx, cs
        sub     ax, cx
        sub     ax, bx              ; keep all but HHHH and the next block's
        jb      .fail               ; arena header
        sub     ax, 1
        jb      .fail
        cmp     ax, 0x20
        jb      .fail
        push    ax
        mov     es, [0x2C]
        mov     ah, 0x49
        int     0x21
        pop     dx
        mov     ax, 0x3100
        int     0x21
.fail:
        mov     dx, tooMuch
        mov     ah, 0x09
        int     0x21
        mov     ax, 0x4C01
        int     0x21

tooMuch: db "EAT: not that much memory", 13, 10, "$"
