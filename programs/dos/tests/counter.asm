; COUNTER.COM: a resident program, for the FreeDOS tests: it hooks the
; timer (08h), the keyboard (09h) and Ctrl+Break (1Bh), counts each in its
; handlers and chains on, and stays resident. It prints its segment; a test
; finds it in memory by "RS" after its first jump, tells its hooks in the
; vector table and reads its counts (words at offsets 104h, 106h and 108h)
; to see them still called.
; Build: nasm -f bin -o COUNTER.COM counter.asm

%include "dos.inc"

bits 16
cpu 8086
org 0x100

        jmp     short install
        db      "RS"
ticks:  dw      0                   ; 104h
keys:   dw      0                   ; 106h
breaks: dw      0                   ; 108h
old08:  dd      0
old09:  dd      0
old1B:  dd      0

timer:
        inc     word [cs:ticks]
        jmp     far [cs:old08]
keyboard:
        inc     word [cs:keys]
        jmp     far [cs:old09]
ctrlBreak:
        inc     word [cs:breaks]
        jmp     far [cs:old1B]

resident_end:

install:
        mov     ax, 0x3508
        int     0x21
        mov     [old08], bx
        mov     [old08 + 2], es
        mov     ax, 0x3509
        int     0x21
        mov     [old09], bx
        mov     [old09 + 2], es
        mov     ax, 0x351B
        int     0x21
        mov     [old1B], bx
        mov     [old1B + 2], es
        mov     ax, 0x2508
        mov     dx, timer
        int     0x21
        mov     ax, 0x2509
        mov     dx, keyboard
        int     0x21
        mov     ax, 0x251B
        mov     dx, ctrlBreak
        int     0x21

        mov     ax, cs              ; "counter SSSS"
        mov     di, segmentText
        call    hex4
        print   message

        stayResident resident_end

%include "hex.inc"

message:     db "counter "
segmentText: db "0000", 13, 10, "$"
