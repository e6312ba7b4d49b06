; WAITKEY.COM: a command that waits, for the DOSBox tests. It reads keys
; through DOS until it gets q, so that a Ctrl+C or a Ctrl+Break comes while
; a launched command runs; it tells that it saw one and goes on. A q ends it
; normally and leaves QUIT.TXT. (It does not call INT 23h itself: DOSBox's
; own handler, called so, never returns, with or without Tarvo around.)
; Build: nasm -f bin -o WAITKEY.COM waitkey.asm

bits 16
cpu 8086
org 0x100

        mov     dx, waiting
        mov     ah, 0x09
        int     0x21
again:
        mov     ah, 0x08            ; a key, no echo
        int     0x21
        cmp     al, 0x03            ; Ctrl+C
        je      broken
        cmp     al, 0
        jne     plain
        mov     ah, 0x08            ; an extended key's second byte;
        int     0x21                ; 00h 00h is Ctrl+Break's key
        cmp     al, 0
        jne     again
broken:
        mov     dx, goingOn
        mov     ah, 0x09
        int     0x21
        jmp     again
plain:
        cmp     al, 'q'
        jne     again
        mov     ah, 0x3C
        xor     cx, cx
        mov     dx, quitName
        int     0x21
        jc      done
        mov     bx, ax
        mov     ah, 0x3E
        int     0x21
done:
        mov     ax, 0x4C00
        int     0x21

waiting:  db "WAITKEY: waiting for q", 13, 10, "$"
goingOn:  db "WAITKEY: going on", 13, 10, "$"
quitName: db "QUIT.TXT", 0
