; RESIDENT.COM: a resident program, for the DOSBox tests, as KEYB, a spooler
; or a resident clock would be: it hooks INT 08h, 09h and 1Bh, chains to the
; vectors it found (counting the ticks), and stays resident (INT 21h AH=31h). Run as the scheduled command, its hooks must outlive the
; program that ran it.
;
; RESIDENT /U finds the resident copy (through vector 66h, which it points at
; its signature), writes RESIDENT.TXT with its segment and, for each of the
; three vectors, whether it still leads there ("kept") or not ("lost"), puts
; back those it kept and frees the copy. A lost vector is left alone.
; Build: nasm -f bin -o RESIDENT.COM resident.asm

%include "dos.inc"

bits 16
cpu 8086
org 0x100

FINDER equ 0x66

        jmp     main

; --- the resident part ----------------------------------------------------

signature:  db "RESIDENT"
old08:      dd 0
old09:      dd 0
old1B:      dd 0
oldFinder:  dd 0
ticks:      dw 0

int08:
        inc     word [cs:ticks]
        jmp     far [cs:old08]
int09:
        jmp     far [cs:old09]
int1B:
        jmp     far [cs:old1B]

residentEnd:

; --- installing and removing -----------------------------------------------

; The vectors, each with its handler and the place of the vector found.
vectors:    db 0x08
            dw int08, old08
            db 0x09
            dw int09, old09
            db 0x1B
            dw int1B, old1B
VECTORS equ 3

main:
        mov     si, 0x81            ; /U anywhere in the tail
        mov     cl, [0x80]
        xor     ch, ch
.scan:
        jcxz    install
        lodsb
        dec     cx
        cmp     al, '/'
        jne     .scan
        jcxz    install
        mov     al, [si]
        or      al, 0x20
        cmp     al, 'u'
        je      remove
        jmp     .scan

install:
        mov     si, vectors
        mov     cx, VECTORS
.hook:
        mov     al, [si]
        mov     ah, 0x35
        int     0x21
        mov     di, [si + 3]
        mov     [di], bx
        mov     [di + 2], es
        mov     dx, [si + 1]
        mov     al, [si]
        mov     ah, 0x25
        int     0x21
        add     si, 5
        loop    .hook
        mov     ax, 0x3500 | FINDER
        int     0x21
        mov     [oldFinder], bx
        mov     [oldFinder + 2], es
        mov     dx, signature
        mov     ax, 0x2500 | FINDER
        int     0x21
        print   installed
        stayResident residentEnd

remove:
        mov     ax, 0x3500 | FINDER
        int     0x21
        cmp     bx, signature
        jne     .none
        mov     si, signature
        mov     di, bx
        mov     cx, 8
        repe    cmpsb
        jne     .none
        mov     [copy], es
        mov     ax, es
        mov     di, report + 8
        call    hex4
        mov     di, report + 17
        mov     si, vectors
        mov     cx, VECTORS
.vector:
        push    cx
        mov     al, [si]
        mov     ah, 0x35
        int     0x21
        mov     ax, es
        cmp     ax, [copy]
        jne     .lost
        cmp     bx, [si + 1]
        jne     .lost
        mov     al, [si]
        mov     ah, 0x25
        push    ds                  ; the copy's vector found, from its
        mov     bx, [si + 3]        ; own data
        mov     dx, [es:bx]
        mov     ds, [es:bx + 2]
        int     0x21
        pop     ds
        mov     word [di], 'ke'
        mov     word [di + 2], 'pt'
        jmp     .next
.lost:
        mov     word [di], 'lo'
        mov     word [di + 2], 'st'
.next:
        add     di, 8
        add     si, 5
        pop     cx
        loop    .vector
        mov     es, [copy]
        mov     ax, [es:ticks]
        mov     di, report + 45
        call    hex4
        push    ds
        lds     dx, [es:oldFinder]
        mov     ax, 0x2500 | FINDER
        int     0x21
        pop     ds
        mov     ah, 0x49            ; ES: the copy
        int     0x21
        mov     ah, 0x3C
        xor     cx, cx
        mov     dx, reportName
        int     0x21
        jc      .done
        mov     bx, ax
        mov     ah, 0x40
        mov     cx, REPORT_BYTES
        mov     dx, report
        int     0x21
        mov     ah, 0x3E
        int     0x21
.done:
        mov     ax, 0x4C00
        int     0x21
.none:
        print   notFound
        mov     ax, 0x4C01
        int     0x21

%include "hex.inc"

copy:       dw 0
installed:  db "RESIDENT: installed", 13, 10, "$"
notFound:   db "RESIDENT: not installed", 13, 10, "$"
reportName: db "RESIDENT.TXT", 0
; "segment SSSS" then "08 kept 09 kept 1B kept" then "ticks TTTT"
report:     db "segment ????", 13, 10
            db "08 ???? 09 ???? 1B ????", 13, 10
            db "ticks ????", 13, 10
REPORT_BYTES equ $ - report
