; FEEDER.COM's keyboard entry, in front of the BIOS's: an interrupt the
; feeder raised delivers its scripted key and ends here; any other goes on
; to the BIOS. And its video entry, in front of the BIOS's INT 10h: the
; child's every video call is a moment to look at the screen. And the
; Ctrl+Break handler a steal step puts in the child's way.

bits 16
cpu 386

section .text

extern feederKeyboard            ; uint32_t feederKeyboard(uint32_t portByte)
extern feederVideo               ; void feederVideo(uint32_t ax)
global feederKeyboardEntry
global feederOldKeyboard
global feederVideoEntry
global feederOldVideo
global feederBreakEntry

feederKeyboardEntry:
        pushad
        push    ds
        push    es
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        cld
        mov     [savedSs], ss
        mov     [savedEsp], esp
        mov     ss, ax
        mov     esp, stackTop
        xor     eax, eax
        in      al, 0x60
        push    eax
        call    dword feederKeyboard
        add     esp, 4
        mov     ss, [savedSs]
        mov     esp, [savedEsp]
        test    eax, eax
        pop     es
        pop     ds
        popad
        jz      .bios
        push    ax
        mov     al, 0x20            ; end of interrupt
        out     0x20, al
        pop     ax
        iret
.bios:
        jmp     far [cs:feederOldKeyboard]

; INT 10h runs with interrupts off until the BIOS's handler: neither the
; timer nor the keyboard entry can come in while the feeder looks.
feederVideoEntry:
        pushad
        push    ds
        push    es
        mov     bx, cs
        mov     ds, bx
        mov     es, bx
        cld
        mov     [videoSs], ss
        mov     [videoEsp], esp
        mov     ss, bx
        mov     esp, videoStackTop
        movzx   eax, ax
        push    eax
        call    dword feederVideo
        add     esp, 4
        mov     ss, [videoSs]
        mov     esp, [videoEsp]
        pop     es
        pop     ds
        popad
        jmp     far [cs:feederOldVideo]

; INT 1Bh as a steal step leaves it: a Ctrl+Break that does nothing.
feederBreakEntry:
        iret

section .data
align 4
feederOldKeyboard: dd 0
savedEsp:          dd 0
feederOldVideo:    dd 0
videoEsp:          dd 0
savedSs:           dw 0
videoSs:           dw 0

section .bss
align 4
stack:             resb 512
stackTop:
videoStack:        resb 512
videoStackTop:

section .note.GNU-stack noalloc noexec nowrite progbits
