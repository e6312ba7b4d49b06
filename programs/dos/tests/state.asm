; STATE.COM: what a run may leave changed that memory alone does not show,
; for the FreeDOS tests (freedos_tests.py), one "name value..." line each
; (hex) on standard output: the BREAK setting, the largest free block, the
; video mode and columns (INT 10h AH=0Fh), the font's height and rows
; (INT 10h AX=1130h), the cursor shape (INT 10h AH=03h) and the CRT
; controller's cursor start and end lines. The vectors and the BIOS data
; area the test reads itself; but the cursor shape is FreeCOM's at its
; prompt (it sets its own for its line editor), so it is read here, in the
; batch file that runs the program.
; Build: nasm -f bin -o STATE.COM state.asm

%include "dos.inc"

bits 16
cpu 8086
org 0x100

        cld
        ; A .COM program is given all the memory there is: keep only this
        ; file, its text and its stack, so that what is free is measured.
        mov     sp, stackTop
        mov     ah, 0x4A
        mov     bx, stackTop + 15
        mov     cl, 4
        shr     bx, cl
        int     0x21

        mov     di, text

        mov     si, breakName
        call    name
        mov     ax, 0x3300
        int     0x21
        mov     al, dl
        call    hexByte
        call    newline

        mov     si, freeName        ; paragraphs of the largest free block
        call    name
        mov     ah, 0x48
        mov     bx, 0xFFFF
        int     0x21
        mov     ax, bx
        call    hexWord
        call    newline

        mov     si, modeName
        call    name
        mov     ah, 0x0F
        int     0x10
        push    ax
        call    hexByte             ; the mode
        call    space
        pop     ax
        mov     al, ah              ; the columns
        call    hexByte
        call    newline

        mov     si, fontName        ; bytes a character, rows - 1
        call    name
        push    es
        push    bp
        mov     ax, 0x1130
        xor     bh, bh
        xor     dl, dl              ; stays 0 on an adapter without the call
        xor     cx, cx
        int     0x10
        pop     bp
        pop     es
        mov     ax, cx
        call    hexWord
        call    space
        mov     al, dl
        call    hexByte
        call    newline

        mov     si, shapeName       ; the cursor shape the BIOS keeps
        call    name
        mov     ah, 0x03
        xor     bh, bh
        int     0x10
        mov     ax, cx
        call    hexWord
        call    newline

        mov     si, crtcName        ; cursor start and end registers
        call    name
        push    ds
        xor     ax, ax
        mov     ds, ax
        mov     dx, [0x463]         ; the CRT controller's base port
        pop     ds
        mov     al, 0x0A
        call    crtc
        call    hexByte
        call    space
        mov     al, 0x0B
        call    crtc
        call    hexByte
        call    newline

        mov     cx, di
        mov     dx, text
        sub     cx, dx
        mov     bx, 1
        mov     ah, 0x40
        int     0x21
        mov     ax, 0x4C00
        int     0x21

; CRT controller register AL at base port DX, into AL.
crtc:
        out     dx, al
        inc     dx
        in      al, dx
        dec     dx
        ret

; The zero-ended text at SI and a blank.
name:
        lodsb
        test    al, al
        jz      space
        stosb
        jmp     name
space:
        mov     al, ' '
        stosb
        ret
newline:
        mov     ax, 0x0A0D
        stosw
        ret
hexWord:
        push    ax
        mov     al, ah
        call    hexByte
        pop     ax
hexByte:
        push    ax
        mov     cl, 4
        shr     al, cl
        call    hexDigit
        pop     ax
hexDigit:
        hexDigitOfAL
        stosb
        ret

breakName: db "break", 0
freeName:  db "free", 0
modeName:  db "mode", 0
fontName:  db "font", 0
shapeName: db "shape", 0
crtcName:  db "crtc", 0

section .bss
text:      resb 160
           resb 256
stackTop:
