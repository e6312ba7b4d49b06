; OVER.COM: a resident program that keeps itself on top, for the FreeDOS
; tests, as some resident utilities do: it hooks INT 21h only, and whenever
; a program sets vector 08h, 09h or 1Bh (AH=25h) it lets the set through
; and hooks itself over the new handler, chaining to it. Its handlers count
; ticks, keys and breaks, as COUNTER.COM's do (the test finds it the same
; way: "RS" after its first jump, the counts at 104h, 106h and 108h). It
; prints its segment and stays resident.
; Build: nasm -f bin -o OVER.COM over.asm

%include "dos.inc"

bits 16
cpu 8086
org 0x100

        jmp     short toInstall
        db      "RS"
ticks:  dw      0                   ; 104h
keys:   dw      0                   ; 106h
breaks: dw      0                   ; 108h
old21:  dd      0
next08: dd      0
next09: dd      0
next1B: dd      0
toInstall:
        jmp     install

timer:
        inc     word [cs:ticks]
        jmp     far [cs:next08]
keyboard:
        inc     word [cs:keys]
        jmp     far [cs:next09]
ctrlBreak:
        inc     word [cs:breaks]
        jmp     far [cs:next1B]

int21:
        cmp     ah, 0x25
        jne     .chain
        cmp     al, 0x08
        je      .v08
        cmp     al, 0x09
        je      .v09
        cmp     al, 0x1B
        je      .v1B
.chain:
        jmp     far [cs:old21]
.v08:
        push    si
        push    bx
        mov     si, next08
        mov     bx, timer
        jmp     .over
.v09:
        push    si
        push    bx
        mov     si, next09
        mov     bx, keyboard
        jmp     .over
.v1B:
        push    si
        push    bx
        mov     si, next1B
        mov     bx, ctrlBreak
; DS:DX becomes the next handler, and the vector leads here (a set to this
; program's own handler goes through as it is).
.over:
        push    cx
        mov     cx, ds
        cmp     cx, [cs:selfSegment]
        je      .own
        mov     [cs:si], dx
        mov     [cs:si + 2], cx
        push    ds
        push    dx
        push    cs
        pop     ds
        mov     dx, bx
        pushf
        call    far [cs:old21]
        pop     dx
        pop     ds
        pop     cx
        pop     bx
        pop     si
        iret
.own:
        pop     cx
        pop     bx
        pop     si
        jmp     far [cs:old21]

selfSegment: dw 0

resident_end:

install:
        mov     [selfSegment], cs
        mov     ax, 0x3521
        int     0x21
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 0x2521
        mov     dx, int21
        int     0x21

        mov     ax, cs              ; "over SSSS"
        mov     di, segmentText
        call    hex4
        print   message

        stayResident resident_end

%include "hex.inc"

message:     db "over "
segmentText: db "0000", 13, 10, "$"
